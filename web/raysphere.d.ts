// raysphere for JavaScript: rays against the unit sphere (radius 1, centre at
// the origin) and against spheres anywhere, an array of them or a SphereTree,
// in single precision, with the C++ library's bits everywhere.  Every batch
// gives a ray with nothing found the miss values: t = +Infinity, NaN
// (0x7FC00000) points, normals and rays, index -1 and found 0.

/** A point or a direction; each number is rounded to single precision on the way in. */
export interface Vec3 {
  x: number;
  y: number;
  z: number;
}

/** origin + t * direction for t > 0; the direction need not have unit length. */
export interface Ray {
  origin: Vec3;
  direction: Vec3;
}

/** Points of a batch: 3 floats per ray, NaN where found[i] is 0. */
export interface BatchPoints {
  points: Float32Array;
  found: Uint8Array;
}

/** Reflected rays of a batch: 6 floats per ray (origin, direction), NaN where found[i] is 0. */
export interface BatchRays {
  rays: Float32Array;
  found: Uint8Array;
}

/**
 * The nearest hit of each ray: t, the point (3 floats) and the outward unit normal
 * (3 floats), the sphere's index in the array, found 1; or the miss values where found[i] is 0.
 */
export interface Hits {
  t: Float32Array;
  points: Float32Array;
  normals: Float32Array;
  index: Int32Array;
  found: Uint8Array;
}

/**
 * The interval's end t_min or t_max: a number, rounded to single precision (Math.fround),
 * for every ray, or a Float32Array of one per ray.  A ray finds hits with t_min < t < t_max;
 * an empty or NaN interval finds nothing.
 */
export type Bound = number | Float32Array;

/**
 * A tree over spheres (4 floats each: centre x, y, z, radius), built in the module's memory:
 * the same answers as closestHit over the array, bit for bit.  delete() frees its memory;
 * every later call throws an Error.
 */
export interface SphereTree {
  /** How many spheres. */
  readonly size: number;
  /** The same number of spheres, moved or resized; answers are then a new tree's. */
  update(spheres: Float32Array): void;
  /** What closestHit over the tree's spheres gives, bit for bit. */
  closestHit(rays: Float32Array, tMin?: Bound, tMax?: Bound): Hits;
  /** What occluded over the tree's spheres gives. */
  occluded(rays: Float32Array, tMin?: Bound, tMax?: Bound): Uint8Array;
  /** Frees the tree's memory. */
  delete(): void;
}

export interface SphereTreeConstructor {
  /** Copies what it needs of the spheres; the array may change or go afterwards. */
  new (spheres: Float32Array): SphereTree;
}

export interface Raysphere {
  /** How many points the ray's whole line shares with the sphere: 2, 1 (tangent) or 0. */
  countIntersections(ray: Ray): 0 | 1 | 2;
  /** The first point where the ray meets the sphere ahead of its origin, or null. */
  intersectSphere(ray: Ray): Vec3 | null;
  /** The ray reflected where intersectSphere finds its point, or null. */
  reflectOnSphere(ray: Ray): Ray | null;
  /** For a ray whose origin is on the sphere: the far side where it goes in, or null. */
  intersectFromSurface(ray: Ray): Vec3 | null;
  /** For a ray whose origin is on the sphere: the ray reflected at the far side, or null. */
  reflectFromSurface(ray: Ray): Ray | null;
  /** (a.x*b.x + a.y*b.y) + a.z*b.z, rounded once to single precision. */
  dot(a: Vec3, b: Vec3): number;
  /** The point at t and the direction mirrored about the normal there; t is not checked. */
  reflectAt(ray: Ray, t: number): Ray;
  /** The six-line report the console program prints, for this ray, with "\n" line ends. */
  report(ray: Ray): string;

  /** rays: 6 floats per ray (origin x y z, direction x y z); one count per ray. */
  countIntersectionsBatch(rays: Float32Array): Int32Array;
  intersectSphereBatch(rays: Float32Array): BatchPoints;
  reflectOnSphereBatch(rays: Float32Array): BatchRays;
  intersectFromSurfaceBatch(rays: Float32Array): BatchPoints;
  reflectFromSurfaceBatch(rays: Float32Array): BatchRays;
  /** a, b: 3 floats per vector; one dot product per pair. */
  dotBatch(a: Float32Array, b: Float32Array): Float32Array;
  /** rays: 6 floats per ray, t: one float per ray; 6 floats per reflected ray. */
  reflectAtBatch(rays: Float32Array, t: Float32Array): Float32Array;

  /**
   * Spheres anywhere.  spheres: 4 floats per sphere (centre x, y, z, radius); a sphere with a
   * NaN or infinite component or a radius <= 0 is never hit.  The nearest hit of each ray with
   * tMin < t < tMax; ties go to the lowest index.
   */
  closestHit(rays: Float32Array, spheres: Float32Array, tMin?: Bound, tMax?: Bound): Hits;
  /** 1 exactly where closestHit finds a hit, else 0. */
  occluded(rays: Float32Array, spheres: Float32Array, tMin?: Bound, tMax?: Bound): Uint8Array;
  /**
   * Each ray reflected at its hit, where hits.found[i] is not 0: the direction mirrored about
   * the normal, the origin moved off the surface to the side the ray leaves into, so that it
   * never finds the sphere it leaves, even with tMin = 0.  6 floats per ray, NaN where found is 0.
   */
  reflectHits(rays: Float32Array, hits: Pick<Hits, 't' | 'points' | 'normals' | 'found'>): Float32Array;
  /** new rs.SphereTree(spheres) builds a tree. */
  SphereTree: SphereTreeConstructor;

  /**
   * The mirror-ball picture of examples/render: width x height pixels (1 to 16384 each),
   * 8-bit RGB, rows from the top; the same bytes as the native renderer's.
   */
  renderMirrorBall(width: number, height: number): Uint8Array;
}

/** Loads the WebAssembly module and gives the API. */
export function loadRaysphere(): Promise<Raysphere>;
