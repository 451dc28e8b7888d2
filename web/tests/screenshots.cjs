'use strict';
// The README's pictures of the web pages, taken in headless Chromium, made
// smaller with pngquant when it is installed.
// Usage: node web/tests/screenshots.cjs PAGES_FOLDER OUT_FOLDER
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {Browser} = require('./browser.cjs');

const shots = [
  ['web-install.png', 'corvana-install.html', '<Enter><Enter>Ann<Enter><Enter><Enter>'],
  ['web-tour.png', 'corvana-tour.html', '<Enter>' + '<Space>'.repeat(9) + '<PgDn><Space><Space><Space>'],
];

(async () => {
  const [pages, out] = process.argv.slice(2);
  const browser = await Browser.launch();
  for (const [file, page, keys] of shots) {
    const p = await browser.newPage();
    await p.send('Emulation.setDeviceMetricsOverride', {width: 960, height: 600, deviceScaleFactor: 1, mobile: false});
    await p.open('file://' + path.resolve(pages, page));
    await p.settle();
    await p.type(keys);
    const target = path.join(out, file);
    await p.screenshot(target);
    spawnSync('pngquant', ['--force', '--quality', '60-90', '--output', target, target]);
    console.log(target);
  }
  await browser.close();
})();
