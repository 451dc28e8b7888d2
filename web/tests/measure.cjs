'use strict';
// The figures of the web pages: each file's size, the time from opening the page to its first
// prompt drawn (the program waiting for its first key), the median of several fresh opens, and
// the processor time a wait at that prompt takes, in headless Chromium.
// Usage: node web/tests/measure.cjs PAGES_FOLDER [--readme | --check-readme]
//   --readme        also write the figures into README.md, between its markers
//   --check-readme  measure nothing: fail when a page's size in README.md is not the built
//                   one, within a KiB
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {Browser} = require('./browser.cjs');

const readme = path.join(__dirname, '..', '..', 'README.md');
const begin = '<!-- the figures of web/tests/measure.cjs: node web/tests/measure.cjs build-web/pages --readme writes what follows -->';
const end = '<!-- end of the figures of web/tests/measure.cjs -->';
// The tour's first screen is drawn at the video pace, as in the terminal: without it, what is
// left is the page's own time.
const rows = [['corvana-install.html', ''], ['corvana-tour.html', ''], ['corvana-tour.html', '?video-pace=0']];
const kib = file => Math.round(fs.statSync(file).size / 1024);
const median = xs => [...xs].sort((a, b) => a - b)[xs.length >> 1];

// The README's figures, or a message saying what is missing.
function readmeSection() {
  const text = fs.readFileSync(readme, 'utf8');
  const from = text.indexOf(begin + '\n'), to = text.indexOf(end);
  if (from < 0 || to < from) throw new Error(`README.md has no place for the figures (${begin} ... ${end})`);
  return {text, from: from + begin.length + 1, to};
}

// Each page's size in the README against the built file's.
function checkReadme(pages) {
  if (!rows.every(([name]) => fs.existsSync(path.join(pages, name)))) {
    console.log(`skipped: the pages are not built in ${pages} (web/build)`);
    return 0;
  }
  const {text, from, to} = readmeSection();
  const section = text.slice(from, to);
  let stale = 0;
  for (const name of new Set(rows.map(r => r[0]))) {
    const stated = new RegExp('^\\| `' + name.replace('.', '\\.') + '` \\| ([0-9]+) KiB \\|', 'm').exec(section);
    const built = kib(path.join(pages, name));
    // A size is stated to the KiB: one KiB either way is its rounding and a small change's.
    if (stated && Math.abs(stated[1] - built) <= 1) continue;
    console.log(`README.md says ${name} is ${stated ? stated[1] + ' KiB' : 'no size'}; built, it is ${built} KiB`);
    stale = 1;
  }
  if (stale) console.log('node web/tests/measure.cjs PAGES_FOLDER --readme writes the figures of the pages built');
  return stale;
}

async function measure(pages) {
  const browser = await Browser.launch();
  const {product} = await browser.send('Browser.getVersion');
  const lines = [];
  const goals = {prompt: [], wait: []};
  for (const [name, query] of rows) {
    const file = path.join(pages, name);
    const times = [];
    let wait = null;
    for (let i = 0; i < 7; ++i) {
      const page = await browser.newPage();
      await page.open('file://' + file + query);
      await page.settle();
      // From the start of the navigation, as the page's clock counts.
      await page.waitFor('corvanaPage.firstPromptMs() != null');
      times.push(await page.eval('corvanaPage.firstPromptMs()'));
      // The wait at the first prompt, a second after it, once a page: the median of three
      // windows of 3 s, as a share of a processor.
      if (i === 0 && !query) {
        await new Promise(r => setTimeout(r, 1000));
        const costs = [];
        for (let w = 0; w < 3; ++w) costs.push(await page.idleCost(3000));
        wait = Object.fromEntries(['renderer', 'gpu', 'tasks', 'scripts'].map(k => [k, median(costs.map(c => c[k])) / 30]));
      }
      await page.send('Page.close').catch(() => {});
    }
    times.sort((a, b) => a - b);
    const ms = t => t.toFixed(0);
    const percent = x => x.toFixed(2) + ' %';
    console.log(`${name}${query}: ${kib(file)} KiB, first prompt drawn ${ms(times[3])} ms after opening ` +
      `(median of ${times.length}; ${ms(times[0])} to ${ms(times.at(-1))})` + (wait ?
      `; a wait at it takes ${percent(wait.renderer)} of a processor in the renderer, ` +
      `${percent(wait.gpu)} in the GPU process, ${percent(wait.tasks)} in the page's main thread ` +
      `(${percent(wait.scripts)} in its scripts)` : ''));
    lines.push(`| \`${name}${query}\` | ${query ? '' : kib(file) + ' KiB'} | ${ms(times[3])} ms ` +
      `(${ms(times[0])}–${ms(times.at(-1))}) | ` +
      (wait ? `${percent(wait.renderer)}, ${percent(wait.gpu)}, ${percent(wait.tasks)}` : '') + ' |');
    if (!query) goals.prompt.push(times[3]);
    if (wait) goals.wait.push(Math.max(wait.renderer, wait.tasks));
  }
  await browser.close();
  const sizes = rows.filter(r => !r[1]).map(([name]) => kib(path.join(pages, name)));
  const met = ok => ok ? 'met' : 'NOT MET';
  const cpu = os.cpus();
  return [
    '| page | size | open to the first prompt drawn (median of 7; range) | a wait at the first prompt: renderer, GPU process, main thread (share of a processor) |',
    '|---|---|---|---|',
    ...lines,
    '',
    `Measured ${new Date().toISOString().slice(0, 10)} with Chromium ${product.split('/')[1]} (headless) on ` +
      `${cpu[0].model.trim()} (${cpu.length} processors, ${os.type()} ${os.release()}). Goals: each file at ` +
      `most 2 MB, ${met(sizes.every(k => k <= 2048))}; the first prompt drawn within 300 ms of opening, ` +
      `${met(goals.prompt.every(t => t <= 300))}; a wait at a prompt at most 1 % of a processor in the ` +
      `renderer and in the page's scripts, ${met(goals.wait.every(p => p <= 1))}.`,
  ].join('\n') + '\n';
}

(async () => {
  const pages = path.resolve(process.argv[2] || 'build-web/pages');
  const mode = process.argv[3];
  if (mode === '--check-readme') process.exit(checkReadme(pages));
  const figures = await measure(pages);
  if (mode === '--readme') {
    const {text, from, to} = readmeSection();
    fs.writeFileSync(readme, text.slice(0, from) + figures + text.slice(to));
  }
  process.stdout.write('\n' + figures);
})().catch(e => { console.error(e); process.exit(2); });
