// Takes a screenshot of a page of the site, for the READMEs: the page with
// the demo's ray, or (with `scene`) the scene page once its frame is complete.
//
//   node screenshot.mjs <site folder> <output.png> [scene]

import { openPage, withPage } from './browser_session.mjs';

const [site, output, which = 'index'] = process.argv.slice(2);
if (!site || !output || !['index', 'scene'].includes(which)) {
  console.error('usage: screenshot.mjs <site folder> <output.png> [scene]');
  process.exit(2);
}
await withPage(site, async ({ page, url }) => {
  if (which === 'scene') {
    await page.goto(`${url}scene.html`);
    await page.waitForFunction(() => document.getElementById('scene').dataset.done === '1', null, { timeout: 600000 });
  } else {
    await openPage(page, url);
  }
  await page.screenshot({ path: output, fullPage: true });
}, { viewport: which === 'scene' ? { width: 900, height: 640 } : { width: 1200, height: 800 } });
