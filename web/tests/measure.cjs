'use strict';
// The figures of the web pages: each file's size, and the time from opening
// the page to its first prompt drawn (the program waiting for its first key),
// the median of several fresh opens in headless Chromium.
// Usage: node web/tests/measure.cjs PAGES_FOLDER
const fs = require('node:fs');
const path = require('node:path');
const {Browser} = require('./browser.cjs');

(async () => {
  const pages = path.resolve(process.argv[2]);
  const browser = await Browser.launch();
  // The tour's first screen is drawn at the video pace, as in the terminal:
  // without it, what is left is the page's own time.
  for (const [name, query] of [['corvana-install.html', ''], ['corvana-tour.html', ''],
                               ['corvana-tour.html', '?video-pace=0']]) {
    const file = path.join(pages, name);
    const times = [];
    for (let i = 0; i < 7; ++i) {
      const page = await browser.newPage();
      await page.open('file://' + file + query);
      await page.settle();
      // From the start of the navigation, as the page's clock counts.
      await page.waitFor('corvanaPage.firstPromptMs() != null');
      times.push(await page.eval('corvanaPage.firstPromptMs()'));
      await page.send('Page.close').catch(() => {});
    }
    times.sort((a, b) => a - b);
    const kb = fs.statSync(file).size / 1024;
    console.log(`${name}${query}: ${kb.toFixed(0)} KiB, first prompt drawn ${times[3].toFixed(0)} ms ` +
      `after opening (median of ${times.length}; ${times[0].toFixed(0)} to ${times.at(-1).toFixed(0)})`);
  }
  await browser.close();
})();
