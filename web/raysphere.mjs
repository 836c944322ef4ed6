// raysphere for JavaScript: rays against the unit sphere, the same bits as the
// C++ library everywhere.  A ray is {origin: {x, y, z}, direction: {x, y, z}};
// each number is rounded to single precision (Math.fround) on the way in.
// The batch routines take and give Float32Array records, whose bits (NaNs
// included) reach the library and come back unchanged.

import createRaysphereCore from './raysphere_core.mjs';

const VEC3_FLOATS = 3;
const RAY_FLOATS = 6;
const FLOAT_BYTES = 4;
const INT_BYTES = 4;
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
  const readVec3 = (pointer) => {
    const [x, y, z] = readFloats(pointer, VEC3_FLOATS);
    return { x, y, z };
  };
  const readRay = (pointer) => ({ origin: readVec3(pointer), direction: readVec3(pointer + VEC3_FLOATS * FLOAT_BYTES) });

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
      return withMemory(sizes, (raysPointer, outPointer, hitsPointer) => {
        f32().set(rays, raysPointer / FLOAT_BYTES);
        routine(raysPointer, n, outPointer, hitsPointer);
        return { [recordName]: readFloats(outPointer, n * floats), hits: readInts(hitsPointer, n) };
      });
    };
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
