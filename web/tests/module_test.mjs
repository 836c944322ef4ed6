// The module under node, without a browser: the demo's report, the reference
// vectors' bits (the unit sphere and spheres anywhere), the miss values, the
// mirror ball's pixels, a SphereTree's life and the errors for bad arguments.
//
//   node module_test.mjs <site folder> <tests/data folder>

import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { assertEqual, runChecks } from './checks.mjs';
import { checkSpheres, parseSphereVectors } from './spheres.mjs';
import { compareOutputs, computeOutputs, NAN_BITS, parseVectors } from './vectors.mjs';

const [site, data] = process.argv.slice(2);
const { loadRaysphere } = await import(pathToFileURL(join(site, 'raysphere.mjs')).href);
const rs = await loadRaysphere();
const demoRay = { origin: { x: 3, y: 0, z: Math.SQRT1_2 }, direction: { x: -1, y: 0, z: 0 } };

function assertThrows(fn, type, pattern, what) {
  try {
    fn();
  } catch (error) {
    if (!(error instanceof type) || !pattern.test(error.message)) {
      throw new Error(`${what}: threw ${error}, expected a ${type.name} matching ${pattern}`);
    }
    return;
  }
  throw new Error(`${what}: did not throw`);
}

await runChecks([
  ['the batch routines and the tree run in WebAssembly SIMD128 lanes', async () => {
    const { default: createCore } = await import(pathToFileURL(join(site, 'raysphere_core.mjs')).href);
    assertEqual((await createCore())._rs_batch_simd128(), 1, 'compiled for Highway\'s WASM target');
  }],
  ['the demo ray\'s report is tests/data/report.txt', async () => {
    assertEqual(rs.report(demoRay), await readFile(join(data, 'report.txt'), 'utf8'), 'report');
  }],
  ['a miss is reported as the program reports it', () => {
    const miss = { origin: { x: 0, y: 2, z: -5 }, direction: { x: 0, y: 0, z: 1 } };
    assertEqual(rs.report(miss).split('\n').slice(2).join('\n'),
                'Nombre intersections  : 0\nPas d\'intersection\nPas de reflexion\n', 'report');
    assertEqual(rs.intersectSphere(miss), null, 'intersectSphere');
    assertEqual(rs.reflectOnSphere(miss), null, 'reflectOnSphere');
  }],
  ['every reference vector gives its bits, batch and one ray at a time', async () => {
    const vectors = parseVectors(await readFile(join(data, 'unit_sphere_vectors.txt'), 'utf8'));
    const { differences, compared } = compareOutputs(vectors, computeOutputs(rs, vectors));
    if (differences.length > 0) {
      throw new Error(`${differences.length} or more of ${compared} values differ:\n${differences.join('\n')}`);
    }
    console.log(`  ${vectors.t.length} rays, ${compared} values compared`);
  }],
  ['the spheres vectors give their bits: the array, the tree, reflectHits, per-ray intervals', async () => {
    const vectors = parseSphereVectors(await readFile(join(data, 'spheres_vectors.txt'), 'utf8'));
    const { differences, compared } = checkSpheres(rs, vectors);
    if (differences.length > 0) {
      throw new Error(`${differences.length} or more of ${compared} values differ:\n${differences.join('\n')}`);
    }
    console.log(`  ${vectors.singles.length} single-sphere rays, ${vectors.scenes.length} scenes, ${compared} values compared`);
  }],
  ['a ray with nothing found gets the miss values from every batch routine, by bits', () => {
    const miss = new Float32Array([0, 0, 1, 0, 0, 1]); // leaves the unit sphere, which spheres holds too, from its surface
    const spheres = new Float32Array([0, 0, 0, 1]);
    const tree = new rs.SphereTree(spheres);
    const hits = rs.closestHit(miss, spheres);
    const results = {
      intersectSphereBatch: rs.intersectSphereBatch(miss),
      reflectOnSphereBatch: rs.reflectOnSphereBatch(miss),
      intersectFromSurfaceBatch: rs.intersectFromSurfaceBatch(miss),
      reflectFromSurfaceBatch: rs.reflectFromSurfaceBatch(miss),
      closestHit: hits,
      'tree.closestHit': tree.closestHit(miss),
      occluded: { found: rs.occluded(miss, spheres) },
      'tree.occluded': { found: tree.occluded(miss) },
      reflectHits: { rays: rs.reflectHits(miss, hits) },
    };
    tree.delete();
    const misses = { points: [Float32Array, NAN_BITS], normals: [Float32Array, NAN_BITS], rays: [Float32Array, NAN_BITS],
                     t: [Float32Array, 0x7f800000], index: [Int32Array, -1], found: [Uint8Array, 0] };
    for (const [routine, result] of Object.entries(results)) {
      for (const [field, values] of Object.entries(result)) {
        const [type, value] = misses[field];
        assertEqual(values.constructor.name, type.name, `${routine}: ${field}'s type`);
        const got = Array.from(type === Float32Array ? new Uint32Array(values.buffer) : values);
        assertEqual(got.every((v) => v === value), true, `${routine}: ${field} is ${got}, each to be ${value}`);
      }
    }
  }],
  ['a SphereTree copies its spheres, updates, and throws once deleted', () => {
    const spheres = new Float32Array([0, 0, 0, 1, 0, 0, 3, 1]);
    const ray = new Float32Array([0, 0, -5, 0, 0, 1]);
    const tree = new rs.SphereTree(spheres);
    spheres[3] = 0.5;
    assertEqual(tree.closestHit(ray).t[0], 4, 'a change to the array after the build');
    tree.update(spheres);
    assertEqual(tree.closestHit(ray).t[0], 4.5, 't after update');
    assertEqual(tree.occluded(ray, 0, 4.5)[0], 0, 'occluded before the hit after update');
    tree.delete();
    const uses = { size: () => tree.size, closestHit: () => tree.closestHit(ray), occluded: () => tree.occluded(ray),
                   update: () => tree.update(spheres), delete: () => tree.delete() };
    for (const [name, use] of Object.entries(uses)) {
      assertThrows(use, Error, /this SphereTree was deleted/, `${name} after delete`);
    }
    const empty = new rs.SphereTree(new Float32Array(0));
    assertEqual(empty.size, 0, 'the empty tree\'s size');
    assertEqual(empty.closestHit(ray).index[0], -1, 'the empty tree\'s index');
    empty.delete();
  }],
  ['the mirror ball\'s 96 x 72 pixels are tests/data/render_96x72.sha256', async () => {
    const expected = (await readFile(join(data, 'render_96x72.sha256'), 'utf8')).trim();
    const pixels = rs.renderMirrorBall(96, 72);
    assertEqual(pixels.length, 96 * 72 * 3, 'bytes');
    assertEqual(createHash('sha256').update(pixels).digest('hex'), expected, 'SHA-256');
  }],
  ['bad arguments give clear errors', () => {
    assertThrows(() => rs.intersectSphere({ origin: { x: 0, y: 0 }, direction: { x: 0, y: 0, z: 1 } }),
                 TypeError, /ray\.origin\.z must be a number/, 'a missing component');
    assertThrows(() => rs.report(null), TypeError, /ray must be an object/, 'no ray');
    assertThrows(() => rs.intersectSphereBatch([0, 0, 0, 0, 0, 1]), TypeError, /Float32Array/, 'an array');
    assertThrows(() => rs.intersectSphereBatch(new Float32Array(7)), RangeError, /6 floats per record/,
                 'a partial ray');
    assertThrows(() => rs.renderMirrorBall(0, 10), RangeError, /width must be a whole number/, 'width 0');
    assertThrows(() => rs.renderMirrorBall(10, 1.5), RangeError, /height must be a whole number/, 'height 1.5');
  }],
  ['bad arguments to spheres anywhere and the tree give errors that name them', () => {
    const rays = new Float32Array(12);
    const spheres = new Float32Array(8);
    const tree = new rs.SphereTree(spheres);
    const hits = rs.closestHit(rays, spheres);
    const cases = [
      [() => rs.closestHit([0, 0, 0, 0, 0, 1], spheres), TypeError, /rays must be a Float32Array/],
      [() => rs.closestHit(rays, new Float32Array(6)), RangeError, /spheres must hold 4 floats per record, got 6/],
      [() => rs.occluded(rays, new Float64Array(8)), TypeError, /spheres must be a Float32Array/],
      [() => rs.closestHit(rays, spheres, '0'), TypeError, /tMin must be a number or a Float32Array, got string/],
      [() => rs.occluded(rays, spheres, 0, null), TypeError, /tMax must be a number or a Float32Array, got null/],
      [() => tree.closestHit(rays, 0, new Float64Array(2)), TypeError, /tMax must be .*, got Float64Array/],
      [() => rs.closestHit(rays, spheres, new Float32Array(3)), RangeError, /tMin must hold one value per ray, got 3 for 2 rays/],
      [() => tree.occluded(rays, 0, new Float32Array(1)), RangeError, /tMax must hold one value per ray, got 1 for 2 rays/],
      [() => new rs.SphereTree(null), TypeError, /spheres must be a Float32Array/],
      [() => new rs.SphereTree(new Float32Array(5)), RangeError, /spheres must hold 4 floats per record, got 5/],
      [() => tree.update(new Float32Array(12)), RangeError, /spheres must hold the tree's 2 spheres, got 3/],
      [() => tree.closestHit(new Float32Array(5)), RangeError, /rays must hold 6 floats per record/],
      [() => rs.reflectHits(rays, null), TypeError, /hits must be an object \{t, points, normals, found\}/],
      [() => rs.reflectHits(rays, { ...hits, t: new Float32Array(1) }), RangeError, /hits\.t must hold one value per ray, got 1 for 2 rays/],
      [() => rs.reflectHits(rays, { ...hits, points: [] }), TypeError, /hits\.points must be a Float32Array/],
      [() => rs.reflectHits(rays, { ...hits, normals: new Float32Array(3) }), RangeError, /hits\.normals must hold 3 values per ray/],
      [() => rs.reflectHits(rays, { ...hits, found: new Int32Array(2) }), TypeError, /hits\.found must be a Uint8Array/],
    ];
    for (const [call, type, pattern] of cases) {
      assertThrows(call, type, pattern, call.toString());
    }
    tree.delete();
  }],
  ['an empty batch gives empty results', () => {
    const { points, found } = rs.intersectSphereBatch(new Float32Array(0));
    assertEqual(points.length + found.length, 0, 'lengths');
    const hits = rs.closestHit(new Float32Array(0), new Float32Array([0, 0, 0, 1]), new Float32Array(0));
    assertEqual(Object.values(hits).reduce((sum, a) => sum + a.length, 0), 0, 'closestHit\'s lengths');
    assertEqual(rs.reflectHits(new Float32Array(0), hits).length, 0, 'reflectHits\' length');
  }],
  ['docs/api.md names every routine of the module, and only those', async () => {
    // The JavaScript column of its table of routines: `name` on rs, `tree.name` on a tree.
    const text = await readFile(join(data, '..', '..', 'docs', 'api.md'), 'utf8');
    const [header, , ...rows] = text.split('## The routines')[1].split('\n\n')[2].split('\n');
    const at = header.split('|').map((cell) => cell.trim()).indexOf('JavaScript');
    const named = new Set(rows.flatMap((row) => [...row.split('|')[at].matchAll(/`([^`]+)`/g)].map((m) => m[1])));
    const tree = new rs.SphereTree(new Float32Array([0, 0, 0, 1]));
    const onTree = ['size', ...Object.getOwnPropertyNames(Object.getPrototypeOf(tree))]
      .filter((name) => name !== 'constructor' && !name.startsWith('_')).map((name) => `tree.${name}`);
    const missing = [...named].filter((name) =>
      !(name.startsWith('tree.') ? onTree.includes(name) : typeof rs[name] === 'function'));
    const unnamed = [...Object.keys(rs), ...onTree].filter((name) => !named.has(name));
    tree.delete();
    assertEqual(missing.join(', '), '', 'names in the table that the module lacks');
    assertEqual(unnamed.join(', '), '', 'routines without a row in docs/api.md');
  }],
]);
