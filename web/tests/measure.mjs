// Measurements for docs/performance.md, not a test: the module's size, the
// page's load time in headless Chromium (navigation to the report shown), and
// the time of the mirror ball's render in the page.
//
//   node measure.mjs <site folder> [<loads> [<renders>]]

import { stat } from 'node:fs/promises';
import { join } from 'node:path';

import { openPage, withPage } from './browser_session.mjs';

const [site, loadsText = '20', rendersText = '200'] = process.argv.slice(2);
const loads = Number(loadsText);
const renders = Number(rendersText);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

for (const file of ['raysphere.mjs', 'raysphere_core.mjs']) {
  console.log(`${file}: ${(await stat(join(site, file))).size} bytes`);
}

await withPage(site, async ({ page, url }) => {
  const shown = [];
  for (let i = 0; i < loads; ++i) {
    await openPage(page, url);
    shown.push(await page.evaluate(() => performance.getEntriesByName('raysphere-report-shown')[0].startTime));
  }
  // The first load starts the browser's caches and compilers; the others reload.
  const [first, ...again] = shown;
  console.log(`page load, navigation to the report shown: first ${first.toFixed(1)} ms; then median ` +
              `${median(again).toFixed(1)} ms, ${Math.min(...again).toFixed(1)} to ` +
              `${Math.max(...again).toFixed(1)} ms over ${again.length} loads`);

  for (const [width, height] of [[96, 72], [800, 600]]) {
    const times = await page.evaluate(async ({ width, height, renders }) => {
      const { loadRaysphere } = await import('./raysphere.mjs');
      const rs = await loadRaysphere();
      rs.renderMirrorBall(width, height);
      const batches = [];
      // Batches of renders: one render of 96 x 72 is near the timer's resolution.
      const perBatch = Math.max(1, Math.round(renders / 20));
      for (let b = 0; b < 20; ++b) {
        const start = performance.now();
        for (let i = 0; i < perBatch; ++i) {
          rs.renderMirrorBall(width, height);
        }
        batches.push((performance.now() - start) / perBatch);
      }
      return batches;
    }, { width, height, renders: width > 100 ? 20 : renders });
    console.log(`render ${width} x ${height} in the page: median ${median(times).toFixed(3)} ms ` +
                `(${Math.min(...times).toFixed(3)} to ${Math.max(...times).toFixed(3)}), 20 batches`);
  }
});
