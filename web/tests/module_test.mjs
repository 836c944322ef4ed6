// The module under node, without a browser: the demo's report, the reference
// vectors' bits, the mirror ball's pixels and the errors for bad arguments.
//
//   node module_test.mjs <site folder> <tests/data folder>

import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { assertEqual, runChecks } from './checks.mjs';
import { compareOutputs, computeOutputs, parseVectors } from './vectors.mjs';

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
  ['an empty batch gives empty results', () => {
    const { points, hits } = rs.intersectSphereBatch(new Float32Array(0));
    assertEqual(points.length + hits.length, 0, 'lengths');
  }],
]);
