// The vectors of tests/data/spheres_vectors.txt (written and documented by
// tests/reference/generate_spheres_vectors.py), as float bits, and their check
// through the module: closestHit, occluded and reflectHits over an array and
// through a SphereTree, built or updated; and per-ray intervals against the
// scalar call ray by ray.  checkSpheres runs where the module is, in node or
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

  // Step: the scenes' c lines, each ray with its own interval, as one batch
  // with per-ray bounds and one ray at a time with scalar bounds; over the
  // array, a tree built from the spheres and a tree updated to them.
  vectors.scenes.forEach((scene, s) => {
    const spheres = floatsOf(scene.spheres);
    const moved = spheres.map((value, j) => (j % 4 === 0 ? value + 100 : value));
    const built = new rs.SphereTree(spheres);
    const updated = new rs.SphereTree(moved);
    updated.update(spheres);
    check(`scene ${s} tree.size`, built.size, spheres.length / 4);
    const rays = floatsOf(scene.lines.flatMap((line) => line.ray));
    const tMin = floatsOf(scene.lines.map((line) => line.bounds[0]));
    const tMax = floatsOf(scene.lines.map((line) => line.bounds[1]));
    const forms = {
      array: [(r, lo, hi) => rs.closestHit(r, spheres, lo, hi), (r, lo, hi) => rs.occluded(r, spheres, lo, hi)],
      tree: [(r, lo, hi) => built.closestHit(r, lo, hi), (r, lo, hi) => built.occluded(r, lo, hi)],
      'updated tree': [(r, lo, hi) => updated.closestHit(r, lo, hi), (r, lo, hi) => updated.occluded(r, lo, hi)],
    };
    for (const [form, [closestHit, occluded]] of Object.entries(forms)) {
      const batch = closestHit(rays, tMin, tMax);
      checkTypes(`scene ${s} ${form}`, batch);
      const blocked = occluded(rays, tMin, tMax);
      scene.lines.forEach((line, i) => {
        const where = `scene ${s} ray ${i} ${form}`;
        const want = expectedHit(line.found, line.index, line.hit);
        checkHit(`${where} per-ray`, hitOf(batch, i), want);
        check(`${where} per-ray occluded`, blocked[i], line.found);
        const one = rays.subarray(6 * i, 6 * i + 6);
        checkHit(`${where} scalar`, hitOf(closestHit(one, tMin[i], tMax[i]), 0), want);
        check(`${where} scalar occluded`, occluded(one, tMin[i], tMax[i])[0], line.found);
      });
    }

    // Step: intervals made from each ray's own hit t (h), mixed in the batch:
    // ending or starting at h or the floats beside it, empty, reversed, NaN,
    // the whole line.  Each ray's answer is the scalar call's with its bounds.
    const h = rs.closestHit(rays, spheres).t;
    // The float next to t toward +Infinity (toward 1) or -Infinity (-1); t itself when not finite.
    const beside = (t, toward) => {
      if (!Number.isFinite(t)) {
        return t;
      }
      if (t === 0) {
        return toward * 2 ** -149;
      }
      const [bits] = new Uint32Array(new Float32Array([t]).buffer);
      return new Float32Array(new Uint32Array([bits + (t > 0 ? toward : -toward)]).buffer)[0];
    };
    const intervals = [
      (t) => [0, t], (t) => [0, beside(t, -1)], (t) => [0, beside(t, 1)], (t) => [t, Infinity],
      (t) => [beside(t, -1), Infinity], (t) => [t, t], (t) => [1, -1], (t) => [NaN, Infinity], (t) => [0, NaN],
      (t) => [-Infinity, Infinity], (t) => [0, Infinity],
    ];
    const lower = new Float32Array(h.length);
    const upper = new Float32Array(h.length);
    h.forEach((t, i) => {
      [lower[i], upper[i]] = intervals[(i + s) % intervals.length](t);
    });
    const mixed = {
      'both per ray': [lower, upper, (i) => [lower[i], upper[i]]],
      'tMin a number': [0, upper, (i) => [0, upper[i]]],
      'tMax a number': [lower, Infinity, (i) => [lower[i], Infinity]],
    };
    for (const [form, [closestHit, occluded]] of Object.entries(forms)) {
      for (const [how, [lo, hi, scalar]] of Object.entries(mixed)) {
        const batch = closestHit(rays, lo, hi);
        const blocked = occluded(rays, lo, hi);
        scene.lines.forEach((_, i) => {
          const where = `scene ${s} ray ${i} ${form}, ${how}, interval ${(i + s) % intervals.length}`;
          const one = closestHit(rays.subarray(6 * i, 6 * i + 6), ...scalar(i));
          checkHit(where, hitOf(batch, i), hitOf(one, 0));
          check(`${where} occluded`, blocked[i], one.found[0]);
        });
      }
    }
    built.delete();
    updated.delete();
  });
  return { differences, compared };
}
