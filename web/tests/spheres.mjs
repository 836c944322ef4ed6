// The vectors of tests/data/spheres_vectors.txt (written and documented by
// tests/reference/generate_spheres_vectors.py), as float bits, and their check
// through the module: closestHit and reflectHits over an array, closestHit
// and occluded through a SphereTree, built or updated.  checkSpheres runs where the module is, in node or
// in a page, so it uses nothing from outside its own body.

// { singles: [{ray, sphere, bounds, found, hit, reflected}], scenes: [{spheres, lines: [{ray, bounds, found, index, hit}]}] },
// every float as its bits; a record the routine leaves untouched is null.
export function parseSphereVectors(text) {
  const singles = [];
  const scenes = [];
  const bits = (token) => {
    if (!/^[0-9a-f]{8}$/.test(token)) {
      throw new Error(`not the bits of a float: '${token}'`);
    }
    return parseInt(token, 16);
  };
  const record = (found, tokens) => (found ? tokens.map(bits) : null);
  text.split('\n').forEach((line, number) => {
    if (line === '' || line.startsWith('#')) {
      return;
    }
    const [kind, ...rest] = line.split(' ');
    const fields = rest.join(' ').split(' | ').map((field) => field.split(' '));
    if (kind === 'scene') {
      scenes.push({ spheres: fields[0].map(bits), lines: [] });
    } else if (kind === 'i') {
      const [input, [flag, ...hit], reflected] = fields;
      const found = Number(flag);
      singles.push({ ray: input.slice(0, 6).map(bits), sphere: input.slice(6, 10).map(bits),
                     bounds: input.slice(10, 12).map(bits), found, hit: record(found, hit),
                     reflected: record(found, reflected) });
    } else if (kind === 'c') {
      const [input, [flag, index, ...hit]] = fields;
      const found = Number(flag);
      scenes.at(-1).lines.push({ ray: input.slice(0, 6).map(bits), bounds: input.slice(6, 8).map(bits), found,
                                 index: found ? Number(index) : -1, hit: record(found, found ? hit : []) });
    } else {
      throw new Error(`spheres vectors line ${number + 1}: unknown kind '${kind}'`);
    }
  });
  return { singles, scenes };
}

// Runs the checks; returns up to `limit` differences, one line each, and the
// number of values compared.
export function checkSpheres(rs, vectors, limit = 20) {
  const NAN_BITS = 0x7fc00000;
  const INFINITY_BITS = 0x7f800000;
  const floatsOf = (bits) => new Float32Array(Uint32Array.from(bits).buffer);
  const bitsOf = (floats) => Array.from(new Uint32Array(floats.buffer, floats.byteOffset, floats.length));
  const hex = (v) => (v >>> 0).toString(16).padStart(8, '0');
  const differences = [];
  let compared = 0;
  const check = (where, got, want) => {
    ++compared;
    if (got !== want && differences.length < limit) {
      differences.push(`${where} is ${hex(got)}, expected ${hex(want)}`);
    }
  };

  // Step: one ray of a batch's hits as plain values: found, index, then the
  // bits of t, point and normal.
  const hitOf = (hits, i) => [hits.found[i], hits.index[i], ...bitsOf(hits.t.subarray(i, i + 1)),
                              ...bitsOf(hits.points.subarray(3 * i, 3 * i + 3)),
                              ...bitsOf(hits.normals.subarray(3 * i, 3 * i + 3))];
  // What a ray's hit must be: the vectors' record, or the miss values.
  const expectedHit = (found, index, hit) =>
    (found ? [1, index, ...hit] : [0, -1, INFINITY_BITS, ...new Array(6).fill(NAN_BITS)]);
  const fields = ['found', 'index', 't', 'point.x', 'point.y', 'point.z', 'normal.x', 'normal.y', 'normal.z'];
  const checkHit = (where, got, want) => got.forEach((value, k) => check(`${where} ${fields[k]}`, value, want[k]));
  const checkTypes = (where, hits) => {
    const types = { t: Float32Array, points: Float32Array, normals: Float32Array, index: Int32Array, found: Uint8Array };
    for (const [name, type] of Object.entries(types)) {
      check(`${where} ${name} is a ${type.name}`, hits[name] instanceof type ? 1 : 0, 1);
    }
  };

  // Step: the i lines, one ray and one sphere each: closestHit over that
  // sphere is its intersect_sphere, and reflectHits reflects that hit.
  vectors.singles.forEach((line, k) => {
    const rays = floatsOf(line.ray);
    const [tMin, tMax] = floatsOf(line.bounds);
    const hits = rs.closestHit(rays, floatsOf(line.sphere), tMin, tMax);
    checkHit(`i line ${k}`, hitOf(hits, 0), expectedHit(line.found, 0, line.hit));
    const reflected = bitsOf(rs.reflectHits(rays, hits));
    reflected.forEach((value, j) => check(`i line ${k} reflectHits[${j}]`, value,
                                          line.found ? line.reflected[j] : NAN_BITS));
  });

  // Step: the scenes' c lines, each ray with its own interval, one ray at a
  // time; over the array, a tree built from the spheres and a tree updated to them.
  vectors.scenes.forEach((scene, s) => {
    const spheres = floatsOf(scene.spheres);
    const moved = spheres.map((value, j) => (j % 4 === 0 ? value + 100 : value));
    const built = new rs.SphereTree(spheres);
    const updated = new rs.SphereTree(moved);
    updated.update(spheres);
    check(`scene ${s} tree.size`, built.size, spheres.length / 4);
    const forms = {
      array: [(r, lo, hi) => rs.closestHit(r, spheres, lo, hi)],
      tree: [(r, lo, hi) => built.closestHit(r, lo, hi), (r, lo, hi) => built.occluded(r, lo, hi)],
      'updated tree': [(r, lo, hi) => updated.closestHit(r, lo, hi), (r, lo, hi) => updated.occluded(r, lo, hi)],
    };
    for (const [form, [closestHit, occluded]] of Object.entries(forms)) {
      scene.lines.forEach((line, i) => {
        const where = `scene ${s} ray ${i} ${form}`;
        const one = floatsOf(line.ray);
        const [tMin, tMax] = floatsOf(line.bounds);
        const hits = closestHit(one, tMin, tMax);
        checkTypes(where, hits);
        checkHit(where, hitOf(hits, 0), expectedHit(line.found, line.index, line.hit));
        if (occluded) {
          check(`${where} occluded`, occluded(one, tMin, tMax)[0], line.found);
        }
      });
    }
    built.delete();
    updated.delete();
  });
  return { differences, compared };
}
