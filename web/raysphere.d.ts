// raysphere for JavaScript: rays against the unit sphere (radius 1, centre at
// the origin) in single precision, with the C++ library's bits everywhere.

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

/** Points of a batch: 3 floats per ray, left 0 where hits[i] is 0. */
export interface BatchPoints {
  points: Float32Array;
  hits: Int32Array;
}

/** Reflected rays of a batch: 6 floats per ray (origin, direction), left 0 where hits[i] is 0. */
export interface BatchRays {
  rays: Float32Array;
  hits: Int32Array;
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
   * The mirror-ball picture of examples/render: width x height pixels (1 to 16384 each),
   * 8-bit RGB, rows from the top; the same bytes as the native renderer's.
   */
  renderMirrorBall(width: number, height: number): Uint8Array;
}

/** Loads the WebAssembly module and gives the API. */
export function loadRaysphere(): Promise<Raysphere>;
