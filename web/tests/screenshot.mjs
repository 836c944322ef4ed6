// Takes a screenshot of the page with the demo's ray, for the README:
//
//   node screenshot.mjs <site folder> <output.png>

import { openPage, withPage } from './browser_session.mjs';

const [site, output] = process.argv.slice(2);
if (!site || !output) {
  console.error('usage: screenshot.mjs <site folder> <output.png>');
  process.exit(2);
}
await withPage(site, async ({ page, url }) => {
  await openPage(page, url);
  await page.screenshot({ path: output, fullPage: true });
}, { viewport: { width: 1200, height: 800 } });
