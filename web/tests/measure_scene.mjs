// Measurements for docs/performance.md, not a test.
//
//   node measure_scene.mjs <site folder> tree <scenes folder> [<rounds>]
//     writes scenes of 10^4, 10^5 and 10^6 spheres with camera and scattered
//     rays into <scenes folder> (spheres_<m>_<rays>.bin: uint32 m and n, then
//     m spheres of 4 floats and n rays of 6, little-endian), and times the
//     tree's batch closest_hit over each in node, one thread: the module's
//     entry alone on rays already in its memory, and SphereTree.closestHit
//     with its copies in and out.  bench/tree_file_bench times the native
//     build over the same files.
//   node measure_scene.mjs <site folder> page [<width> <height> <samples>]
//     the scene page's rays per second in headless Chromium, with 1 and 2
//     workers, 10^5 and 10^6 spheres.

import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { withPage } from './browser_session.mjs';

const [site, mode, ...rest] = process.argv.slice(2);
const RAYS = 65536;

// xorshift32: the same numbers in any language; a float in [0, 1) from its
// top 24 bits, exact in single precision.
function generator(seed) {
  let x = seed >>> 0;
  return () => {
    x ^= x << 13;
    x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    return (x >>> 8) * 2 ** -24;
  };
}

// m spheres of radius 0.2 to 0.4 at random points of a cube of m unit cells;
// camera rays from in front of it on a 256 x 256 grid over its face, and
// scattered rays from random spheres' surfaces in random outward directions.
function makeScene(m) {
  const random = generator(m);
  const side = Math.cbrt(m);
  const spheres = new Float32Array(4 * m);
  for (let i = 0; i < m; ++i) {
    spheres.set([side * random(), side * random(), side * random(), 0.2 + 0.2 * random()], 4 * i);
  }
  const camera = new Float32Array(6 * RAYS);
  for (let i = 0; i < RAYS; ++i) {
    const u = ((i % 256) + 0.5) / 256;
    const v = (Math.floor(i / 256) + 0.5) / 256;
    camera.set([side / 2, side / 2, -side, side * (u - 0.5), side * (v - 0.5), side], 6 * i);
  }
  const scattered = new Float32Array(6 * RAYS);
  for (let i = 0; i < RAYS; ++i) {
    const s = Math.floor(random() * m);
    let d;
    do {
      d = [2 * random() - 1, 2 * random() - 1, 2 * random() - 1];
    } while (Math.hypot(...d) > 1 || Math.hypot(...d) < 1e-3);
    const length = Math.hypot(...d);
    const n = d.map((c) => c / length);
    const [cx, cy, cz, r] = spheres.subarray(4 * s, 4 * s + 4);
    scattered.set([cx + r * n[0], cy + r * n[1], cz + r * n[2], ...n], 6 * i);
  }
  return { spheres, rays: { camera, scattered } };
}

function sceneFile(spheres, rays) {
  const header = new Uint32Array([spheres.length / 4, rays.length / 6]);
  return Buffer.concat([Buffer.from(header.buffer), Buffer.from(spheres.buffer), Buffer.from(rays.buffer)]);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measureTree(folder, rounds) {
  await mkdir(folder, { recursive: true });
  const { loadRaysphere } = await import(pathToFileURL(join(site, 'raysphere.mjs')).href);
  const { default: createCore } = await import(pathToFileURL(join(site, 'raysphere_core.mjs')).href);
  const rs = await loadRaysphere();
  const core = await createCore();
  console.log('spheres | rays | node, module entry, ns per ray | node, SphereTree.closestHit, ns per ray');
  for (const m of [10000, 100000, 1000000]) {
    const scene = makeScene(m);
    const tree = new rs.SphereTree(scene.spheres);
    // The module's own tree, for its entry point.
    const spheresAt = core._malloc(scene.spheres.length * 4);
    core.HEAPF32.set(scene.spheres, spheresAt / 4);
    const coreTree = core._rs_tree_new(spheresAt, m);
    core._free(spheresAt);
    for (const [name, rays] of Object.entries(scene.rays)) {
      await writeFile(join(folder, `spheres_${m}_${name}.bin`), sceneFile(scene.spheres, rays));
      const n = rays.length / 6;
      const raysAt = core._malloc(rays.length * 4);
      const bounds = core._malloc(8);
      const out = core._malloc(n * (28 + 4 + 4));
      core.HEAPF32.set(rays, raysAt / 4);
      core.HEAPF32.set([0, Infinity], bounds / 4);
      const entry = [];
      const api = [];
      for (let round = 0; round < rounds; ++round) {
        let start = performance.now();
        core._rs_tree_closest_hit(coreTree, raysAt, n, bounds, bounds + 4, 0, out, out + 28 * n, out + 32 * n);
        entry.push(((performance.now() - start) * 1e6) / n);
        start = performance.now();
        tree.closestHit(rays);
        api.push(((performance.now() - start) * 1e6) / n);
      }
      for (const pointer of [raysAt, bounds, out]) {
        core._free(pointer);
      }
      console.log(`${m} | ${name} | ${median(entry).toFixed(1)} (lowest ${Math.min(...entry).toFixed(1)}) | ` +
                  `${median(api).toFixed(1)} (lowest ${Math.min(...api).toFixed(1)})`);
    }
    core._rs_tree_delete(coreTree);
    tree.delete();
  }
}

async function measurePage(width, height, samples) {
  await withPage(site, async ({ page, url, problems }) => {
    for (const spheres of [100000, 1000000]) {
      for (const workers of [1, 2]) {
        await page.goto(`${url}scene.html?spheres=${spheres}&width=${width}&height=${height}&samples=${samples}` +
                        `&workers=${workers}`);
        await page.waitForFunction(() => document.getElementById('scene').dataset.done === '1', null,
                                   { timeout: 600000 });
        const { rays, milliseconds } = await page.evaluate(() => document.getElementById('scene').dataset);
        console.log(`${spheres} spheres, ${workers} workers, ${width} x ${height}, ${samples} samples: ` +
                    `${rays} rays in ${milliseconds} ms, ${Math.round(Number(rays) / (Number(milliseconds) / 1000))} rays per second`);
      }
    }
    if (problems.length > 0) {
      console.log(problems.join('\n'));
    }
  });
}

if (mode === 'tree' && rest.length >= 1) {
  await measureTree(rest[0], Number(rest[1] ?? 5));
} else if (mode === 'page') {
  const [width = '400', height = '225', samples = '4'] = rest;
  await measurePage(Number(width), Number(height), Number(samples));
} else {
  console.error('usage: measure_scene.mjs <site> tree <scenes folder> [<rounds>] | page [<width> <height> <samples>]');
  process.exit(2);
}
