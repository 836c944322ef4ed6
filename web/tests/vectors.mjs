// The reference vectors of tests/data/unit_sphere_vectors.txt (written and documented by
// tests/reference/generate_unit_sphere_vectors.py), as float bits, and their check through
// the module.  computeOutputs runs where the module is, in node or in a page,
// so it uses nothing from outside its own body.

// The miss rule's NaN: each float of a batch's record where nothing is found.
export const NAN_BITS = 0x7fc00000;

// Routines whose record is written only on a hit, with the record's size in floats.
export const HIT_RECORDS = {
  point: 3, // intersect_sphere
  reflected: 6, // reflect_on_sphere
  surfacePoint: 3, // intersect_from_surface
  surfaceReflected: 6, // reflect_from_surface
};

// { rays: number[] (6 bits per ray), t: number[], expected: {...}, lines: number[] }
export function parseVectors(text) {
  const rays = [];
  const t = [];
  const lines = [];
  const expected = { dot: [], count: [], at: [] };
  for (const name of Object.keys(HIT_RECORDS)) {
    expected[name] = { found: [], records: [] };
  }
  const bits = (token) => {
    if (!/^[0-9a-f]{8}$/.test(token)) {
      throw new Error(`not the bits of a float: '${token}'`);
    }
    return parseInt(token, 16);
  };
  text.split('\n').forEach((line, index) => {
    if (line === '' || line.startsWith('#')) {
      return;
    }
    const fields = line.split(' | ').map((field) => field.split(' '));
    if (fields.length !== 7) {
      throw new Error(`vectors line ${index + 1}: expected 7 fields, got ${fields.length}`);
    }
    const [input, dotCount, hit, at, reflected, surfaceHit, surfaceReflected] = fields;
    lines.push(index + 1);
    rays.push(...input.slice(0, 6).map(bits));
    t.push(bits(input[6]));
    expected.dot.push(bits(dotCount[0]));
    expected.count.push(Number(dotCount[1]));
    expected.at.push(...at.map(bits));
    const records = { point: hit, reflected, surfacePoint: surfaceHit, surfaceReflected };
    for (const [name, floats] of Object.entries(HIT_RECORDS)) {
      const [flag, ...values] = records[name];
      expected[name].found.push(Number(flag));
      // A '-' stands for a float the routine leaves untouched: the batch's miss
      // value there, and not compared for the one-ray routines.
      expected[name].records.push(...values.map((v) => (v === '-' ? null : bits(v))));
      if (values.length !== floats) {
        throw new Error(`vectors line ${index + 1}: ${name} has ${values.length} values, expected ${floats}`);
      }
    }
  });
  return { rays, t, lines, expected };
}

// Runs every routine of the module `rs` over the rays: the batch routines on
// Float32Arrays made from the bits, and the one-ray routines on objects.
// Returns plain arrays: bits of floats, or counts and hit flags.
export function computeOutputs(rs, input) {
  const floatsOf = (bits) => new Float32Array(Uint32Array.from(bits).buffer);
  const bitsOf = (floats) => Array.from(new Uint32Array(floats.buffer, floats.byteOffset, floats.length));
  const rays = floatsOf(input.rays);
  const t = floatsOf(input.t);
  const n = t.length;
  const origins = new Float32Array(3 * n);
  const directions = new Float32Array(3 * n);
  for (let i = 0; i < n; ++i) {
    origins.set(rays.subarray(6 * i, 6 * i + 3), 3 * i);
    directions.set(rays.subarray(6 * i + 3, 6 * i + 6), 3 * i);
  }
  const batchPair = (result, name) => ({ found: Array.from(result.found), records: bitsOf(result[name]) });
  const batch = {
    dot: bitsOf(rs.dotBatch(origins, directions)),
    count: Array.from(rs.countIntersectionsBatch(rays)),
    at: bitsOf(rs.reflectAtBatch(rays, t)),
    point: batchPair(rs.intersectSphereBatch(rays), 'points'),
    reflected: batchPair(rs.reflectOnSphereBatch(rays), 'rays'),
    surfacePoint: batchPair(rs.intersectFromSurfaceBatch(rays), 'points'),
    surfaceReflected: batchPair(rs.reflectFromSurfaceBatch(rays), 'rays'),
  };

  // One ray at a time, through JavaScript numbers: a NaN comes back as the
  // number NaN, whose bits JavaScript does not keep, so it is marked 'NaN'.
  const numberBits = (values) =>
    values.map((v) => (Number.isNaN(v) ? 'NaN' : new Uint32Array(new Float32Array([v]).buffer)[0]));
  const vec3Values = (v) => [v.x, v.y, v.z];
  const rayValues = (r) => [...vec3Values(r.origin), ...vec3Values(r.direction)];
  const single = { dot: [], count: [], at: [] };
  const records = { point: [], reflected: [], surfacePoint: [], surfaceReflected: [] };
  for (const name of Object.keys(records)) {
    single[name] = { found: [], records: [] };
  }
  const routines = {
    point: [rs.intersectSphere, vec3Values, 3],
    reflected: [rs.reflectOnSphere, rayValues, 6],
    surfacePoint: [rs.intersectFromSurface, vec3Values, 3],
    surfaceReflected: [rs.reflectFromSurface, rayValues, 6],
  };
  for (let i = 0; i < n; ++i) {
    const [ox, oy, oz, dx, dy, dz] = rays.subarray(6 * i, 6 * i + 6);
    const ray = { origin: { x: ox, y: oy, z: oz }, direction: { x: dx, y: dy, z: dz } };
    single.dot.push(...numberBits([rs.dot(ray.origin, ray.direction)]));
    single.count.push(rs.countIntersections(ray));
    single.at.push(...numberBits(rayValues(rs.reflectAt(ray, t[i]))));
    for (const [name, [routine, values, floats]] of Object.entries(routines)) {
      const result = routine(ray);
      single[name].found.push(result === null ? 0 : 1);
      single[name].records.push(...(result === null ? new Array(floats).fill(0) : numberBits(values(result))));
    }
  }
  return { batch, single };
}

// Compares what computeOutputs gave with the expected bits; returns one line
// per difference (at most `limit`), and the number of values compared.
export function compareOutputs(vectors, outputs, limit = 20) {
  const { expected, lines } = vectors;
  const differences = [];
  let compared = 0;
  const hex = (v) => (typeof v === 'number' ? (v >>> 0).toString(16).padStart(8, '0') : String(v));
  const check = (where, index, floatsEach, want, got) => {
    ++compared;
    // A NaN through a JavaScript number can only be checked as a NaN.
    const nanOk = got === 'NaN' && (want & 0x7f800000) === 0x7f800000 && (want & 0x007fffff) !== 0;
    if (want !== got && !nanOk && differences.length < limit) {
      differences.push(`line ${lines[Math.floor(index / floatsEach)]}: ${where}[${index % floatsEach}] is ${hex(got)}, expected ${hex(want)}`);
    }
  };
  for (const [kind, result] of Object.entries(outputs)) {
    expected.dot.forEach((want, i) => check(`${kind} dot`, i, 1, want, result.dot[i]));
    expected.count.forEach((want, i) => check(`${kind} count`, i, 1, want, result.count[i]));
    expected.at.forEach((want, i) => check(`${kind} reflect_at`, i, 6, want, result.at[i]));
    for (const [name, floats] of Object.entries(HIT_RECORDS)) {
      expected[name].found.forEach((want, i) => check(`${kind} ${name} found`, i, 1, want, result[name].found[i]));
      expected[name].records.forEach((want, i) => {
        if (want !== null) {
          check(`${kind} ${name}`, i, floats, want, result[name].records[i]);
        } else if (kind === 'batch') {
          check(`${kind} ${name} miss`, i, floats, NAN_BITS, result[name].records[i]);
        }
      });
    }
  }
  return { differences, compared };
}
