// raysphere for JavaScript: rays against the unit sphere and against spheres
// anywhere (an array or a SphereTree), the same bits as the C++ library
// everywhere.  A ray is {origin: {x, y, z}, direction: {x, y, z}}; each number
// is rounded to single precision (Math.fround) on the way in.  The batch
// routines take and give Float32Array records, whose bits (NaNs included)
// reach the library and come back unchanged; a ray with nothing found gets the
// miss values: t = +Infinity, NaN (0x7FC00000) records, index -1, found 0.

import createRaysphereCore from './raysphere_core.mjs';

const VEC3_FLOATS = 3;
const RAY_FLOATS = 6;
const SPHERE_FLOATS = 4;
const HIT_FLOATS = 7; // t, point, normal
const FLOAT_BYTES = 4;
const INT_BYTES = 4;
// The miss values' bits.
const NAN_BITS = 0x7fc00000;
const INFINITY_BITS = 0x7f800000;
// The C++ renderer's limit on either side of a picture.
const MAX_PICTURE_SIDE = 16384;

function checkNumber(value, name) {
  if (typeof value !== 'number') {
    throw new TypeError(`raysphere: ${name} must be a number, got ${typeof value}`);
  }
  return Math.fround(value);
}

function vec3Floats(v, name) {
  if (v === null || typeof v !== 'object') {
    throw new TypeError(`raysphere: ${name} must be an object {x, y, z}`);
  }
  return [checkNumber(v.x, `${name}.x`), checkNumber(v.y, `${name}.y`), checkNumber(v.z, `${name}.z`)];
}

function rayFloats(ray, name = 'ray') {
  if (ray === null || typeof ray !== 'object') {
    throw new TypeError(`raysphere: ${name} must be an object {origin, direction}`);
  }
  return [...vec3Floats(ray.origin, `${name}.origin`), ...vec3Floats(ray.direction, `${name}.direction`)];
}

function checkRecords(array, floatsEach, name) {
  if (!(array instanceof Float32Array)) {
    throw new TypeError(`raysphere: ${name} must be a Float32Array`);
  }
  if (array.length % floatsEach !== 0) {
    throw new RangeError(`raysphere: ${name} must hold ${floatsEach} floats per record, got ${array.length}`);
  }
  return array.length / floatsEach;
}

// What a value is, for an error message: its type, or an object's class.
function kindOf(value) {
  if (value === null) {
    return 'null';
  }
  return typeof value === 'object' ? (value.constructor?.name ?? 'object') : typeof value;
}

// An array of one record per ray: of the given type, floatsEach numbers each.
function checkPerRay(array, type, floatsEach, name, n) {
  if (!(array instanceof type)) {
    throw new TypeError(`raysphere: ${name} must be a ${type.name}`);
  }
  if (array.length !== n * floatsEach) {
    const each = floatsEach === 1 ? 'one value' : `${floatsEach} values`;
    throw new RangeError(`raysphere: ${name} must hold ${each} per ray, got ${array.length} for ${n} rays`);
  }
  return array;
}

// tMin or tMax: a number, rounded to single precision (Math.fround), or a
// Float32Array of one bound per ray.
function checkBound(value, name, n) {
  if (typeof value === 'number') {
    return Math.fround(value);
  }
  if (!(value instanceof Float32Array)) {
    throw new TypeError(`raysphere: ${name} must be a number or a Float32Array, got ${kindOf(value)}`);
  }
  return checkPerRay(value, Float32Array, 1, name, n);
}

// tMin and tMax as the module's routines take them: one float each, or n each
// (perRay 1) when either is a Float32Array, a number then standing for n
// copies of itself.
function bounds(tMin, tMax, n) {
  const lower = checkBound(tMin, 'tMin', n);
  const upper = checkBound(tMax, 'tMax', n);
  const perRay = typeof lower !== 'number' || typeof upper !== 'number';
  const asArray = (bound) => (typeof bound === 'number' ? new Float32Array(perRay ? n : 1).fill(bound) : bound);
  return { arrays: [asArray(lower), asArray(upper)], perRay: perRay ? 1 : 0 };
}

function checkSide(value, name) {
  if (!Number.isInteger(value) || value < 1 || value > MAX_PICTURE_SIDE) {
    throw new RangeError(`raysphere: ${name} must be a whole number from 1 to ${MAX_PICTURE_SIDE}, got ${value}`);
  }
  return value;
}

function makeApi(core) {
  // The views are read at each use: memory growth replaces them.
  const f32 = () => core.HEAPF32;
  const i32 = () => core.HEAP32;
  const u8 = () => core.HEAPU8;
  const u32 = () => core.HEAPU32;

  // Runs fn with blocks of the module's memory of the given sizes in bytes,
  // freed afterwards whatever happens.
  function withMemory(sizes, fn) {
    const pointers = [];
    try {
      for (const size of sizes) {
        const pointer = core._malloc(Math.max(size, 1));
        if (pointer === 0) {
          throw new RangeError(`raysphere: cannot allocate ${size} bytes`);
        }
        u8().fill(0, pointer, pointer + size);
        pointers.push(pointer);
      }
      return fn(...pointers);
    } finally {
      for (const pointer of pointers) {
        core._free(pointer);
      }
    }
  }

  const readFloats = (pointer, count) => f32().slice(pointer / FLOAT_BYTES, pointer / FLOAT_BYTES + count);
  const readInts = (pointer, count) => i32().slice(pointer / INT_BYTES, pointer / INT_BYTES + count);
  const readFound = (pointer, count) => Uint8Array.from(i32().subarray(pointer / INT_BYTES, pointer / INT_BYTES + count));
  const readVec3 = (pointer) => {
    const [x, y, z] = readFloats(pointer, VEC3_FLOATS);
    return { x, y, z };
  };
  const readRay = (pointer) => ({ origin: readVec3(pointer), direction: readVec3(pointer + VEC3_FLOATS * FLOAT_BYTES) });

  // Step: the miss rule, NaN (0x7FC00000) in every float of a record whose
  // ray found nothing; written as bits, which a JavaScript NaN need not keep.
  function missesAsNaN(records, floatsEach, found) {
    const bits = new Uint32Array(records.buffer, records.byteOffset, records.length);
    found.forEach((flag, i) => {
      if (flag === 0) {
        bits.fill(NAN_BITS, i * floatsEach, (i + 1) * floatsEach);
      }
    });
    return records;
  }

  // Hits as JavaScript gets them, from the library's n Hit records, indices
  // and flags at the given pointers: t, points and normals apart, and the
  // miss rule (t = +Infinity, NaN points and normals, index -1, found 0).
  function readHits(hitsPointer, indexPointer, foundPointer, n) {
    const found = readFound(foundPointer, n);
    const t = new Float32Array(n);
    const points = new Float32Array(n * VEC3_FLOATS);
    const normals = new Float32Array(n * VEC3_FLOATS);
    const index = new Int32Array(n);
    const [tBits, pointBits, normalBits] = [t, points, normals].map((a) => new Uint32Array(a.buffer));
    const heap = u32();
    const hitBase = hitsPointer / FLOAT_BYTES;
    const indexBase = indexPointer / INT_BYTES;
    for (let i = 0; i < n; ++i) {
      if (found[i] === 0) {
        tBits[i] = INFINITY_BITS;
        index[i] = -1;
        continue;
      }
      const hit = hitBase + i * HIT_FLOATS;
      tBits[i] = heap[hit];
      for (let k = 0; k < VEC3_FLOATS; ++k) {
        pointBits[i * VEC3_FLOATS + k] = heap[hit + 1 + k];
        normalBits[i * VEC3_FLOATS + k] = heap[hit + 1 + VEC3_FLOATS + k];
      }
      index[i] = heap[indexBase + i];
    }
    missesAsNaN(points, VEC3_FLOATS, found);
    missesAsNaN(normals, VEC3_FLOATS, found);
    return { t, points, normals, index, found };
  }

  // Runs fn with the Float32Arrays `inputs` copied into the module's memory,
  // then blocks of `outputSizes` bytes, all freed afterwards.
  function withArrays(inputs, outputSizes, fn) {
    return withMemory([...inputs.map((a) => a.length * FLOAT_BYTES), ...outputSizes], (...pointers) => {
      inputs.forEach((a, k) => f32().set(a, pointers[k] / FLOAT_BYTES));
      return fn(...pointers);
    });
  }

  // A routine over n rays that writes Hit records, indices and flags after
  // the pointers to its inputs.
  const hitBatch = (n, inputs, routine) =>
    withArrays(inputs, [n * HIT_FLOATS * FLOAT_BYTES, n * INT_BYTES, n * INT_BYTES], (...pointers) => {
      routine(...pointers);
      return readHits(...pointers.slice(-3), n);
    });

  // A routine over n rays that writes flags after the pointers to its inputs.
  const foundBatch = (n, inputs, routine) =>
    withArrays(inputs, [n * INT_BYTES], (...pointers) => {
      routine(...pointers);
      return readFound(pointers.at(-1), n);
    });

  // A one-ray routine that writes a record of `floats` floats on a hit.
  function oneRay(routine, floats, read) {
    return (ray) => {
      const input = rayFloats(ray);
      return withMemory([RAY_FLOATS * FLOAT_BYTES, floats * FLOAT_BYTES], (rayPointer, outPointer) => {
        f32().set(input, rayPointer / FLOAT_BYTES);
        return routine(rayPointer, outPointer) === 1 ? read(outPointer) : null;
      });
    };
  }

  // A batch routine over n rays that writes a record of `floats` floats per hit.
  function batch(routine, floats, recordName) {
    return (rays) => {
      const n = checkRecords(rays, RAY_FLOATS, 'rays');
      const sizes = [rays.length * FLOAT_BYTES, n * floats * FLOAT_BYTES, n * INT_BYTES];
      return withMemory(sizes, (raysPointer, outPointer, foundPointer) => {
        f32().set(rays, raysPointer / FLOAT_BYTES);
        routine(raysPointer, n, outPointer, foundPointer);
        const found = readFound(foundPointer, n);
        return { [recordName]: missesAsNaN(readFloats(outPointer, n * floats), floats, found), found };
      });
    };
  }

  // A tree over spheres, built in the module's memory; delete() frees it.
  class SphereTree {
    #tree;
    #size;

    constructor(spheres) {
      const m = checkRecords(spheres, SPHERE_FLOATS, 'spheres');
      this.#tree = withArrays([spheres], [], (spheresPointer) => core._rs_tree_new(spheresPointer, m));
      this.#size = m;
    }

    // The tree's memory, or a clear error once delete() has freed it.
    #live() {
      if (this.#tree === 0) {
        throw new Error('raysphere: this SphereTree was deleted; build a new one');
      }
      return this.#tree;
    }

    get size() {
      this.#live();
      return this.#size;
    }

    update(spheres) {
      const tree = this.#live();
      if (checkRecords(spheres, SPHERE_FLOATS, 'spheres') !== this.#size) {
        throw new RangeError(`raysphere: spheres must hold the tree's ${this.#size} spheres, got ${spheres.length / SPHERE_FLOATS}`);
      }
      withArrays([spheres], [], (spheresPointer) => core._rs_tree_update(tree, spheresPointer));
    }

    closestHit(rays, tMin = 0, tMax = Infinity) {
      const tree = this.#live();
      const n = checkRecords(rays, RAY_FLOATS, 'rays');
      const { arrays, perRay } = bounds(tMin, tMax, n);
      return hitBatch(n, [rays, ...arrays], (raysPointer, lower, upper, hits, index, found) =>
        core._rs_tree_closest_hit(tree, raysPointer, n, lower, upper, perRay, hits, index, found));
    }

    occluded(rays, tMin = 0, tMax = Infinity) {
      const tree = this.#live();
      const n = checkRecords(rays, RAY_FLOATS, 'rays');
      const { arrays, perRay } = bounds(tMin, tMax, n);
      return foundBatch(n, [rays, ...arrays], (raysPointer, lower, upper, found) =>
        core._rs_tree_occluded(tree, raysPointer, n, lower, upper, perRay, found));
    }

    delete() {
      core._rs_tree_delete(this.#live());
      this.#tree = 0;
    }
  }

  return Object.freeze({
    countIntersections(ray) {
      const input = rayFloats(ray);
      return withMemory([RAY_FLOATS * FLOAT_BYTES], (rayPointer) => {
        f32().set(input, rayPointer / FLOAT_BYTES);
        return core._rs_count_intersections(rayPointer);
      });
    },
    intersectSphere: oneRay(core._rs_intersect_sphere, VEC3_FLOATS, readVec3),
    reflectOnSphere: oneRay(core._rs_reflect_on_sphere, RAY_FLOATS, readRay),
    intersectFromSurface: oneRay(core._rs_intersect_from_surface, VEC3_FLOATS, readVec3),
    reflectFromSurface: oneRay(core._rs_reflect_from_surface, RAY_FLOATS, readRay),

    dot(a, b) {
      const input = [...vec3Floats(a, 'a'), ...vec3Floats(b, 'b')];
      return withMemory([2 * VEC3_FLOATS * FLOAT_BYTES, FLOAT_BYTES], (vecsPointer, outPointer) => {
        f32().set(input, vecsPointer / FLOAT_BYTES);
        core._rs_dot(vecsPointer, vecsPointer + VEC3_FLOATS * FLOAT_BYTES, outPointer);
        return f32()[outPointer / FLOAT_BYTES];
      });
    },
    reflectAt(ray, t) {
      const input = [...rayFloats(ray), checkNumber(t, 't')];
      return withMemory([(RAY_FLOATS + 1) * FLOAT_BYTES, RAY_FLOATS * FLOAT_BYTES], (inPointer, outPointer) => {
        f32().set(input, inPointer / FLOAT_BYTES);
        core._rs_reflect_at(inPointer, inPointer + RAY_FLOATS * FLOAT_BYTES, outPointer);
        return readRay(outPointer);
      });
    },

    report(ray) {
      const input = rayFloats(ray);
      const capacity = core._rs_report_capacity();
      return withMemory([RAY_FLOATS * FLOAT_BYTES, capacity], (rayPointer, textPointer) => {
        f32().set(input, rayPointer / FLOAT_BYTES);
        const length = core._rs_report(rayPointer, textPointer, capacity);
        return new TextDecoder().decode(u8().slice(textPointer, textPointer + Math.min(length, capacity - 1)));
      });
    },

    countIntersectionsBatch(rays) {
      const n = checkRecords(rays, RAY_FLOATS, 'rays');
      return withMemory([rays.length * FLOAT_BYTES, n * INT_BYTES], (raysPointer, countsPointer) => {
        f32().set(rays, raysPointer / FLOAT_BYTES);
        core._rs_count_intersections_batch(raysPointer, n, countsPointer);
        return readInts(countsPointer, n);
      });
    },
    intersectSphereBatch: batch(core._rs_intersect_sphere_batch, VEC3_FLOATS, 'points'),
    reflectOnSphereBatch: batch(core._rs_reflect_on_sphere_batch, RAY_FLOATS, 'rays'),
    intersectFromSurfaceBatch: batch(core._rs_intersect_from_surface_batch, VEC3_FLOATS, 'points'),
    reflectFromSurfaceBatch: batch(core._rs_reflect_from_surface_batch, RAY_FLOATS, 'rays'),

    dotBatch(a, b) {
      const n = checkRecords(a, VEC3_FLOATS, 'a');
      if (checkRecords(b, VEC3_FLOATS, 'b') !== n) {
        throw new RangeError(`raysphere: a and b must hold as many vectors, got ${n} and ${b.length / 3}`);
      }
      return withMemory([a.length * FLOAT_BYTES, b.length * FLOAT_BYTES, n * FLOAT_BYTES], (aPointer, bPointer, outPointer) => {
        f32().set(a, aPointer / FLOAT_BYTES);
        f32().set(b, bPointer / FLOAT_BYTES);
        core._rs_dot_batch(aPointer, bPointer, n, outPointer);
        return readFloats(outPointer, n);
      });
    },
    reflectAtBatch(rays, t) {
      const n = checkRecords(rays, RAY_FLOATS, 'rays');
      if (checkRecords(t, 1, 't') !== n) {
        throw new RangeError(`raysphere: t must hold one float per ray, got ${t.length} for ${n} rays`);
      }
      const sizes = [rays.length * FLOAT_BYTES, n * FLOAT_BYTES, rays.length * FLOAT_BYTES];
      return withMemory(sizes, (raysPointer, tPointer, outPointer) => {
        f32().set(rays, raysPointer / FLOAT_BYTES);
        f32().set(t, tPointer / FLOAT_BYTES);
        core._rs_reflect_at_batch(raysPointer, tPointer, n, outPointer);
        return readFloats(outPointer, rays.length);
      });
    },

    closestHit(rays, spheres, tMin = 0, tMax = Infinity) {
      const n = checkRecords(rays, RAY_FLOATS, 'rays');
      const m = checkRecords(spheres, SPHERE_FLOATS, 'spheres');
      const { arrays, perRay } = bounds(tMin, tMax, n);
      return hitBatch(n, [rays, spheres, ...arrays], (raysPointer, spheresPointer, lower, upper, hits, index, found) =>
        core._rs_closest_hit(raysPointer, n, spheresPointer, m, lower, upper, perRay, hits, index, found));
    },
    occluded(rays, spheres, tMin = 0, tMax = Infinity) {
      const n = checkRecords(rays, RAY_FLOATS, 'rays');
      const m = checkRecords(spheres, SPHERE_FLOATS, 'spheres');
      const { arrays, perRay } = bounds(tMin, tMax, n);
      return foundBatch(n, [rays, spheres, ...arrays], (raysPointer, spheresPointer, lower, upper, found) =>
        core._rs_occluded(raysPointer, n, spheresPointer, m, lower, upper, perRay, found));
    },
    reflectHits(rays, hits) {
      const n = checkRecords(rays, RAY_FLOATS, 'rays');
      if (hits === null || typeof hits !== 'object') {
        throw new TypeError('raysphere: hits must be an object {t, points, normals, found}, as closestHit gives');
      }
      const t = checkPerRay(hits.t, Float32Array, 1, 'hits.t', n);
      const points = checkPerRay(hits.points, Float32Array, VEC3_FLOATS, 'hits.points', n);
      const normals = checkPerRay(hits.normals, Float32Array, VEC3_FLOATS, 'hits.normals', n);
      const found = checkPerRay(hits.found, Uint8Array, 1, 'hits.found', n);
      const sizes = [found.length, rays.length * FLOAT_BYTES];
      return withArrays([rays, t, points, normals], sizes, (raysPointer, tPointer, pointsPointer, normalsPointer,
                                                            foundPointer, outPointer) => {
        u8().set(found, foundPointer);
        core._rs_reflect_hits(raysPointer, n, tPointer, pointsPointer, normalsPointer, foundPointer, outPointer);
        return missesAsNaN(readFloats(outPointer, rays.length), RAY_FLOATS, found);
      });
    },
    SphereTree,

    renderMirrorBall(width, height) {
      const size = checkSide(width, 'width') * checkSide(height, 'height') * 3;
      return withMemory([size], (pixelsPointer) => {
        core._rs_render_mirror_ball(width, height, pixelsPointer);
        return u8().slice(pixelsPointer, pixelsPointer + size);
      });
    },
  });
}

// Loads the WebAssembly module (embedded in raysphere_core.mjs) and gives the API.
export async function loadRaysphere() {
  return makeApi(await createRaysphereCore());
}
