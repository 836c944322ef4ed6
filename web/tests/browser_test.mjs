// The page in headless Chromium, one check per name given:
//
//   node browser_test.mjs <site folder> <tests/data folder> <check>...
//
// loads     the page loads with no console error, page error or failed request
// report    the demo ray's report on the page is tests/data/report.txt, byte for byte
// vectors   every unit-sphere reference vector gives its bits through the module in the page
// spheres   every spheres-anywhere vector gives its bits in the page: the array, the
//           tree, reflectHits and per-ray intervals against the scalar call
// drag      dragging the origin and the direction, and typing a value, change the
//           ray, and the report and the drawing are what the module gives for it
// render    the 96 x 72 mirror ball's canvas pixels hash to tests/data/render_96x72.sha256
// scene     scene.html?spheres=N&width=W&height=H&samples=S, with 1 and 3 workers, draws the
//           bytes of `scene --spheres N out.ppm W H S` (tests/data/scene_field_*.sha256, which
//           the native scene.field_* tests hold the program to), with no console error
// scene_drag  on the scene page, dragging and the wheel change the picture and start a new
//           frame, which completes; a sphere count past the limit gets a message; no console error

import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

import { openPage, withPage } from './browser_session.mjs';
import { assertEqual, runChecks } from './checks.mjs';
import { checkSpheres, parseSphereVectors } from './spheres.mjs';
import { compareOutputs, computeOutputs, parseVectors } from './vectors.mjs';

const [site, data, ...names] = process.argv.slice(2);

// The ray the page's inputs show, as floats.
function rayOnPage(page) {
  return page.evaluate(() => {
    const value = (id) => Math.fround(document.getElementById(id).valueAsNumber);
    const vec3 = (part) => ({ x: value(`${part}-x`), y: value(`${part}-y`), z: value(`${part}-z`) });
    return { origin: vec3('origin'), direction: vec3('direction') };
  });
}

// What the module, loaded in the page, gives for `ray`.
function moduleResults(page, ray) {
  return page.evaluate(async (ray) => {
    const { loadRaysphere } = await import('./raysphere.mjs');
    const rs = await loadRaysphere();
    return { report: rs.report(ray), hit: rs.intersectSphere(ray), reflected: rs.reflectOnSphere(ray) };
  }, ray);
}

// Checks that the page shows what the module gives for the ray in its inputs.
async function checkPageShowsItsRay(page, what) {
  const ray = await rayOnPage(page);
  const expected = await moduleResults(page, ray);
  assertEqual(await page.textContent('#report'), expected.report, `${what}: the report`);
  const hit = await page.evaluate(() => {
    const point = document.getElementById('hit-point');
    return point.hasAttribute('hidden') ? null : { x: Number(point.getAttribute('cx')), z: Number(point.getAttribute('cy')) };
  });
  assertEqual(JSON.stringify(hit), JSON.stringify(expected.hit && { x: expected.hit.x, z: expected.hit.z }),
              `${what}: the hit point drawn`);
  const reflectedFrom = await page.evaluate(() => {
    const line = document.getElementById('reflected-line');
    return line.hasAttribute('hidden') ? null : { x: Number(line.getAttribute('x1')), z: Number(line.getAttribute('y1')) };
  });
  assertEqual(JSON.stringify(reflectedFrom),
              JSON.stringify(expected.reflected && { x: expected.reflected.origin.x, z: expected.reflected.origin.z }),
              `${what}: the reflected ray's start drawn`);
  return ray;
}

// Drags the element's centre by (dx, dy) pixels with the mouse.
async function drag(page, selector, dx, dy) {
  const box = await page.locator(selector).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 8 });
  await page.mouse.up();
}

// The scene page's picture once a frame later than `after` is complete: the
// canvas's bytes as the PPM file the program writes.
async function scenePicture(page, after = 0) {
  await page.waitForFunction((after) => {
    const { done, frame } = document.getElementById('scene').dataset;
    return done === '1' && Number(frame) > after;
  }, after, { timeout: 60000 });
  return page.evaluate(() => {
    const canvas = document.getElementById('scene');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const header = new TextEncoder().encode(`P6\n${canvas.width} ${canvas.height}\n255\n`);
    return Array.from(header).concat(Array.from(rgba.filter((_, i) => i % 4 !== 3)));
  });
}

const sha256 = (bytes) => createHash('sha256').update(Uint8Array.from(bytes)).digest('hex');

const checks = {
  loads: ['the page loads with no console error', () => withPage(site, async ({ page, url, problems }) => {
    await openPage(page, url);
    // Late errors (a favicon, a module loaded after the first paint) have time to show.
    await page.waitForLoadState('networkidle');
    assertEqual(problems.join('\n'), '', 'problems');
    assertEqual(await page.title(), 'raysphere: one ray against the unit sphere', 'title');
  })],

  report: ['the demo ray\'s report is tests/data/report.txt', () => withPage(site, async ({ page, url }) => {
    await openPage(page, url);
    const expected = await readFile(join(data, 'report.txt'), 'utf8');
    assertEqual(await page.textContent('#report'), expected, 'report');
    await checkPageShowsItsRay(page, 'the demo ray');
  })],

  vectors: ['the reference vectors give their bits in the browser', () => withPage(site, async ({ page, url }) => {
    await openPage(page, url);
    const vectors = parseVectors(await readFile(join(data, 'unit_sphere_vectors.txt'), 'utf8'));
    const outputs = await page.evaluate(async ({ source, input }) => {
      const compute = (0, eval)(`(${source})`);
      const { loadRaysphere } = await import('./raysphere.mjs');
      return compute(await loadRaysphere(), input);
    }, { source: computeOutputs.toString(), input: { rays: vectors.rays, t: vectors.t } });
    const { differences, compared } = compareOutputs(vectors, outputs);
    if (differences.length > 0) {
      throw new Error(`${differences.length} or more of ${compared} values differ:\n${differences.join('\n')}`);
    }
    console.log(`  ${vectors.t.length} rays, ${compared} values compared`);
  })],

  spheres: ['the spheres vectors give their bits in the browser', () => withPage(site, async ({ page, url }) => {
    await openPage(page, url);
    const vectors = parseSphereVectors(await readFile(join(data, 'spheres_vectors.txt'), 'utf8'));
    const { differences, compared } = await page.evaluate(async ({ source, vectors }) => {
      const check = (0, eval)(`(${source})`);
      const { loadRaysphere } = await import('./raysphere.mjs');
      return check(await loadRaysphere(), vectors);
    }, { source: checkSpheres.toString(), vectors });
    if (differences.length > 0) {
      throw new Error(`${differences.length} or more of ${compared} values differ:\n${differences.join('\n')}`);
    }
    console.log(`  ${vectors.singles.length} single-sphere rays, ${vectors.scenes.length} scenes, ${compared} values compared`);
  })],

  drag: ['dragging and typing change the ray, the drawing and the report', () => withPage(site, async ({ page, url, problems }) => {
    await openPage(page, url);
    const before = await rayOnPage(page);

    await drag(page, '#origin-handle', -40, -60);
    const moved = await checkPageShowsItsRay(page, 'after dragging the origin');
    if (moved.origin.x === before.origin.x || moved.origin.z === before.origin.z) {
      throw new Error(`the origin did not move: ${JSON.stringify(moved.origin)}`);
    }
    assertEqual(JSON.stringify(moved.direction), JSON.stringify(before.direction), 'the direction after moving the origin');

    await drag(page, '#direction-handle', 30, 70);
    const turned = await checkPageShowsItsRay(page, 'after dragging the direction');
    if (turned.direction.x === moved.direction.x || turned.direction.z === moved.direction.z) {
      throw new Error(`the direction did not turn: ${JSON.stringify(turned.direction)}`);
    }

    await page.fill('#origin-y', '0.5');
    const typed = await checkPageShowsItsRay(page, 'after typing the origin\'s y');
    assertEqual(typed.origin.y, 0.5, 'the typed y');

    // A miss: no hit point, normal or reflected ray is drawn, and the report says so.
    await page.fill('#origin-z', '5');
    await page.fill('#direction-z', '0');
    await checkPageShowsItsRay(page, 'after typing a ray that misses');
    for (const id of ['hit-point', 'normal-line', 'reflected-line']) {
      assertEqual(await page.locator(`#${id}`).isVisible(), false, `#${id} visible for a miss`);
    }
    if (!(await page.textContent('#report')).includes('Pas d\'intersection\n')) {
      throw new Error('the report of a miss has no "Pas d\'intersection" line');
    }

    // Back to the demo's ray, through its button: the program's own report again.
    await page.click('#demo-ray');
    assertEqual(await page.textContent('#report'), await readFile(join(data, 'report.txt'), 'utf8'), 'report');
    assertEqual(await page.locator('#hit-point').isVisible(), true, 'the hit point visible');
    assertEqual(problems.join('\n'), '', 'problems');
  })],

  render: ['the 96 x 72 canvas hashes to tests/data/render_96x72.sha256', () => withPage(site, async ({ page, url }) => {
    await openPage(page, url);
    await page.selectOption('#ball-size', '96x72');
    await page.waitForFunction(() => document.getElementById('ball').dataset.size === '96x72');
    const rgb = await page.evaluate(() => {
      const canvas = document.getElementById('ball');
      const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return Array.from(rgba.filter((_, i) => i % 4 !== 3));
    });
    assertEqual(rgb.length, 96 * 72 * 3, 'RGB bytes');
    const expected = (await readFile(join(data, 'render_96x72.sha256'), 'utf8')).trim();
    assertEqual(createHash('sha256').update(Uint8Array.from(rgb)).digest('hex'), expected, 'SHA-256');
  })],

  scene: ['the scene page draws the program\'s bytes, whatever the number of workers', () => withPage(site, async ({ page, url, problems }) => {
    for (const [spheres, width, height, samples] of [[3000, 64, 48, 2], [20000, 96, 40, 3]]) {
      const expected = (await readFile(join(data, `scene_field_${spheres}_${width}x${height}x${samples}.sha256`), 'utf8')).trim();
      for (const workers of [1, 3]) {
        await page.goto(`${url}scene.html?spheres=${spheres}&width=${width}&height=${height}&samples=${samples}&workers=${workers}`);
        const what = `${spheres} spheres, ${width} x ${height}, ${samples} samples, ${workers} workers`;
        assertEqual(sha256(await scenePicture(page)), expected, `${what}: the PPM bytes' SHA-256`);
        assertEqual(await page.textContent('#stat-spheres'), `${spheres.toLocaleString('en')} spheres`, `${what}: the count shown`);
        if (!/^[\d,]+ rays per second$/.test(await page.textContent('#stat-rate'))) {
          throw new Error(`${what}: no rate shown: ${await page.textContent('#stat-rate')}`);
        }
      }
    }
    assertEqual(problems.join('\n'), '', 'problems');
  })],

  scene_drag: ['dragging and the wheel change the scene page\'s picture', () => withPage(site, async ({ page, url, problems }) => {
    await page.goto(`${url}scene.html?spheres=3000&width=64&height=48&samples=2`);
    const frame = async () => Number(await page.getAttribute('#scene', 'data-frame'));
    const first = sha256(await scenePicture(page));
    const before = await frame();
    await drag(page, '#scene', 60, -20);
    const dragged = sha256(await scenePicture(page, before));
    if (dragged === first) {
      throw new Error('the picture did not change after a drag');
    }
    const box = await page.locator('#scene').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const beforeWheel = await frame();
    await page.mouse.wheel(0, -400);
    if (sha256(await scenePicture(page, beforeWheel)) === dragged) {
      throw new Error('the picture did not change after the wheel');
    }
    await page.fill('#spheres', '2000000');
    await page.click('#spheres-form button');
    if (!(await page.textContent('#message')).includes('past this page\'s limit of 1,000,000')) {
      throw new Error(`no message for 2,000,000 spheres: "${await page.textContent('#message')}"`);
    }
    assertEqual(problems.join('\n'), '', 'problems');
  })],
};

const unknown = names.filter((name) => !(name in checks));
if (names.length === 0 || unknown.length > 0) {
  console.error(`usage: browser_test.mjs <site> <data> <check>...  (checks: ${Object.keys(checks).join(', ')})`);
  process.exit(2);
}
await runChecks(names.map((name) => checks[name]));
