'use strict';
// The web pages in headless Chromium, against the headless runs of the same
// programs: what a person typing into the page sees, the files drive C keeps,
// the exit status. Needs PAGES (the folder of the built pages),
// CORVANA_INSTALL and CORVANA_TOUR (the native programs).
const test = require('node:test');
const assert = require('node:assert');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {Browser} = require('./browser.cjs');

const pages = process.env.PAGES;
const install = process.env.CORVANA_INSTALL;
const tour = process.env.CORVANA_TOUR;
const pageUrl = (name, query = '') => 'file://' + path.join(pages, name) + query;

// A headless run of a native program on the folder `drive` as drive C: its
// dump (screen, attrs, cursor, mode, tones, snapshots, status).
function headless(program, drive, options, keys) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-web-'));
  const dump = path.join(out, 'dump.json');
  spawnSync(program, ['--drive', 'C=' + drive, ...options, '--keys', keys, '--dump', dump]);
  const result = JSON.parse(fs.readFileSync(dump, 'utf8'));
  fs.rmSync(out, {recursive: true});
  return result;
}

// Every file of a folder as [DOS name, bytes, name to download it as], sorted.
function folderFiles(folder, dos = 'C:') {
  let found = [];
  for (const name of fs.readdirSync(folder)) {
    const p = path.join(folder, name), dosName = dos + '\\' + name.toUpperCase();
    if (fs.statSync(p).isDirectory()) found = found.concat(folderFiles(p, dosName));
    else found.push([dosName, [...fs.readFileSync(p)], name.toUpperCase()]);
  }
  return found.sort();
}

// What the page shows, read as a person's browser shows it: the document's
// 25 lines, each cell's computed colours, and the program's end.
async function pageState(page) {
  return page.eval(`(async () => {
    const rows = [...document.querySelectorAll('#screen .row')];
    const colours = rows.map(r => [...r.children].map(c => {
      const s = getComputedStyle(c);
      return [s.color, s.backgroundColor, s.textDecorationLine, s.animationName === 'blink'];
    }));
    // The cursor as drawn, in cells and in scan lines of its cell.
    const screen = document.getElementById('screen').getBoundingClientRect();
    const cell = {width: rows[0].getBoundingClientRect().width / 80, height: rows[0].getBoundingClientRect().height};
    const lines = corvanaPage.mono() ? 14 : 8;
    const c = document.getElementById('cursor'), box = c.getBoundingClientRect();
    const rowAt = (box.top - screen.top) / cell.height, row = Math.floor(rowAt + 1e-6);
    const cursor = c.hidden ? null : {row, col: Math.round((box.left - screen.left) / cell.width),
      start: Math.round((rowAt - row) * lines), end: Math.round((box.bottom - screen.top) / cell.height * lines) - row * lines - 1};
    const ended = /ended with exit status ([0-9]+)[.]/.exec(document.getElementById('status').textContent);
    // What a person who selects the whole screen copies.
    const selection = getSelection();
    selection.selectAllChildren(document.getElementById('screen'));
    const copied = selection.toString();
    selection.removeAllRanges();
    // Drive C's files as their links download them.
    const files = await Promise.all([...document.querySelectorAll('#files a')].map(async a =>
      [a.textContent, [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())], a.download]));
    return {screen: rows.map(r => r.textContent), copied, colours, cursor, status: ended ? +ended[1] : null,
            runAgain: !document.getElementById('again').hidden, files: files.sort(), tones: corvanaPage.tones()};
  })()`);
}

const palette = ['#000000', '#0000AA', '#00AA00', '#00AAAA', '#AA0000', '#AA00AA', '#AA5500',
  '#AAAAAA', '#555555', '#5555FF', '#55FF55', '#55FFFF', '#FF5555', '#FF55FF', '#FFFF55',
  '#FFFFFF'];
const rgb = hex => `rgb(${parseInt(hex.slice(1, 3), 16)}, ${parseInt(hex.slice(3, 5), 16)}, ${parseInt(hex.slice(5), 16)})`;

// The colours a cell of attribute `a` shows: the PC's 16 in colour modes, a
// green monitor's looks in mode 7.
function expectedLook(a, mono) {
  const blinks = (a & 0x80) !== 0;
  if (!mono) return [rgb(palette[a & 15]), rgb(palette[(a >> 4) & 7]), 'none', blinks];
  const normal = '#33BB33', bright = '#88FF88', kind = a & 0x77;
  if (kind === 0) return [rgb('#000000'), rgb('#000000'), 'none', false];
  if (kind === 0x70) return [rgb('#000000'), rgb(normal), 'none', blinks];
  return [rgb(a & 8 ? bright : normal), rgb('#000000'), (a & 7) === 1 ? 'underline' : 'none', blinks];
}

function assertSameScreen(shown, dump) {
  assert.deepStrictEqual(shown.screen, dump.screen, 'the screen text differs');
  assert.strictEqual(shown.copied.replace(/\n$/, ''), dump.screen.join('\n'), 'the screen as copied');
  // Like the adapter, nothing shows for a shape below the cell or ending above its start.
  const c = dump.cursor, lines = dump.mode === 7 ? 14 : 8;
  const shows = !c.hidden && c.row < 25 && c.col < 80 && c.start < lines && c.start <= c.end;
  assert.deepStrictEqual(shown.cursor, shows ?
    {row: c.row, col: c.col, start: c.start, end: Math.min(c.end, lines - 1)} : null, 'the cursor');
  for (let row = 0; row < 25; ++row) {
    for (let col = 0; col < 80; ++col) {
      const a = parseInt(dump.attrs[row].substr(col * 2, 2), 16);
      assert.deepStrictEqual(shown.colours[row][col], expectedLook(a, dump.mode === 7),
        `the colours of row ${row} column ${col} (attribute ${a.toString(16)})`);
    }
  }
}

// One browser, with a profile of its own, for each case: drive C starts empty.
async function withPage(body) {
  const browser = await Browser.launch();
  try {
    await body(await browser.newPage());
  } finally {
    await browser.close();
  }
}

const installKeys = '<Enter><Enter>Ann<Enter><Enter><Enter>';
const installs = [
  // A key word, a file byte or the exit status differing from the terminal's host.
  {name: 'vga', query: '', options: [], keys: installKeys},
  // The address's options not reaching the machine: on CGA the display question comes first.
  {name: 'cga', query: '?adapter=cga', options: ['--adapter', 'cga'],
   keys: '<Enter><Right><Enter>' + installKeys},
  // The monochrome monitor's looks, and DOS and memory from the address.
  {name: 'mda', query: '?adapter=mda&dos=3.30&memory=512',
   options: ['--adapter', 'mda', '--dos', '3.30', '--memory', '512'], keys: installKeys},
  // Shift, Esc and the refusal tone: a wrong drive, an Esc, a name refused once.
  {name: 'mistakes', query: '', options: [],
   keys: '1<Enter><Enter>XYZ<Esc>Ann<Enter>N<Enter>Bob<Enter><Enter>N<Enter>'},
];

for (const run of installs) {
  test(`an install typed into the page (${run.name}) ends as the headless run`, () =>
    withPage(async page => {
      const drive = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-drive-'));
      const want = headless(install, drive, run.options, run.keys);
      await page.open(pageUrl('corvana-install.html', run.query));
      await page.settle();
      await page.type(run.keys);
      const shown = await pageState(page);
      assertSameScreen(shown, want);
      assert.strictEqual(shown.status, want.status, 'the exit status');
      assert.ok(shown.runAgain, 'no way to run it again');
      assert.deepStrictEqual(shown.files, folderFiles(drive), 'the files of drive C');
      // Each tone at its pitch, for about its length.
      assert.deepStrictEqual(shown.tones.map(t => t[0]), want.tones.map(t => t[0]), 'the tones');
      shown.tones.forEach((t, i) => assert.ok(Math.abs(t[1] - want.tones[i][1]) < 100,
        `tone ${i} lasted ${t[1]} ms, not ${want.tones[i][1]}`));
      // After the first key the browser lets the page sound.
      assert.ok(shown.tones.every(t => t[2]), 'a tone went unheard');
      fs.rmSync(drive, {recursive: true});
    }));
}

test('a second visit finds drive C as the first left it, as a second run does', () =>
  withPage(async page => {
    const drive = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-drive-'));
    headless(install, drive, [], installKeys);
    // The second install asks no name: doziz.ada has it.
    const again = '<Enter><Enter><Enter>';
    const want = headless(install, drive, [], again);
    await page.open(pageUrl('corvana-install.html'));
    await page.settle();
    await page.type(installKeys);
    await page.click('#again', true);
    await page.settle();
    const offered = await page.eval(`[...document.querySelectorAll('#files a')].map(a => a.textContent)`);
    assert.deepStrictEqual(offered.sort(), ['C:\\ATTRIB.DAT', 'C:\\KESTO.BAT', 'C:\\KESTO\\DOZIZ.ADA']);
    await page.type(again);
    const shown = await pageState(page);
    assertSameScreen(shown, want);
    assert.strictEqual(shown.status, want.status);
    assert.deepStrictEqual(shown.files, folderFiles(drive));
    fs.rmSync(drive, {recursive: true});
  }));

const refusals = [
  // A check of the command line skipped in the page.
  {query: '?adapter=ega:1', args: ['--adapter=ega:1']},
  {query: '?dos=3', args: ['--dos=3']},
  // An option the page cannot honour taken as if it could, or the page's list
  // of what it takes drifting from the options it offers.
  {query: '?drive=C%3D%2F', message: 'corvana-install: unknown option "drive" in the address: ' +
     'the page takes cwd, adapter, dos, memory, heap and video-pace'},
  // A run option of the command line taken in the address: the browser gives the keys.
  {query: '?keys=a', message: 'corvana-install: unknown option "keys" in the address'},
];

for (const r of refusals) {
  test(`the page refuses ${r.query} with the command line's message`, () =>
    withPage(async page => {
      let want = r.message;
      if (!want) {
        const run = spawnSync(install, [...r.args, '--keys', ''], {encoding: 'utf8'});
        want = run.stderr.split('\n')[0];
      }
      await page.open(pageUrl('corvana-install.html', r.query));
      await page.waitFor(`document.getElementById('message').textContent !== ''`);
      const shown = await page.eval(`document.getElementById('message').textContent`);
      assert.ok(shown.startsWith(want), `"${shown}" does not start with "${want}"`);
    }));
}

const tourRuns = [
  // A step's wait lost or doubled, as a paced effect or a wait that yields to the browser could.
  {name: "the tour's first chapter runs to its end and the menu comes back",
   keys: '<Enter>' + '<Space>'.repeat(74), shows: 'End the tour'},
  // Tab, Del, digits and '/' not reaching a form's fields as typed, or its refusal tones unsounded.
  {name: "a form of the tour's fields chapter is filled in",
   keys: '4<Enter>600<Enter><Enter><Tab><Tab><Tab>' + '<Del>'.repeat(8) + '2/30/89<Enter>', shows: '2/30/89'},
];

for (const run of tourRuns) {
  test(run.name, () =>
    withPage(async page => {
      const drive = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-drive-'));
      // The screen as the program waits for the next key: the run's end would
      // first unwind the cursor guards.
      const native = headless(tour, drive, [], run.keys + '<snap>');
      const want = {...native.snapshots[0], mode: native.mode};
      fs.rmSync(drive, {recursive: true});
      assert.ok(want.screen.some(l => l.includes(run.shows)), 'the keys do not get there');
      await page.open(pageUrl('corvana-tour.html'));
      await page.settle();
      await page.type(run.keys);
      const shown = await pageState(page);
      assertSameScreen(shown, want);
      assert.deepStrictEqual(shown.tones.map(t => t[0]), native.tones.map(t => t[0]), 'the tones');
    }));
}

test('a wait at a prompt takes at most 1 % of a processor, its cursor blinking at its rate', () =>
  withPage(async page => {
    await page.open(pageUrl('corvana-install.html'));
    await page.settle();
    // Each frame the blink draws costs the renderer and the GPU process: a blink that ran
    // style, layout or a script for each, or had the compositor draw every frame, takes
    // several times this. A busy machine only adds to the times; the least of three windows
    // leaves most of it out. The first second after the prompt, the page is still settling.
    await new Promise(r => setTimeout(r, 1000));
    const ms = 3000, costs = [];
    for (let i = 0; i < 3; ++i) costs.push(await page.idleCost(ms));
    for (const kind of ['renderer', 'gpu', 'tasks']) {
      const least = Math.min(...costs.map(c => c[kind]));
      assert.ok(least <= ms / 100, `${kind}: ${least.toFixed(1)} ms of processor time in ${ms} ms of waiting`);
    }
    // The cursor as the screen shows it: on for 265 ms, off for 265 ms.
    const clip = await page.eval(`(() => { const r = document.getElementById('cursor').getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height, scale: 1}; })()`);
    const seen = [], start = Date.now();
    while (Date.now() - start < 2200)
      seen.push([Date.now() - start, (await page.send('Page.captureScreenshot', {format: 'png', clip})).data]);
    const changes = seen.filter((s, i) => i && s[1] !== seen[i - 1][1]).map(s => s[0]);
    assert.strictEqual(new Set(seen.map(s => s[1])).size, 2, 'the cursor shows other than on and off');
    const period = (changes.at(-1) - changes[0]) / (changes.length - 1);
    assert.ok(changes.length >= 6 && Math.abs(period - 265) < 30,
              `the cursor changed at ${changes.join(', ')} ms: every ${period.toFixed(0)} ms`);
  }));

// Each key as the browser's keyboard sends it, to be the BIOS word the key
// notation (and the terminal's decoder) gives for it.
const keyNames = [
  '<F1>', '<F10>',  // the function keys' scan codes
  '<S-F2>', '<C-F3>', '<A-F10>',  // a modifier's row of them
  '<Home>', '<End>', '<PgUp>', '<PgDn>', '<Ins>', '<Del>',  // the keypad
  '<Up>', '<Down>', '<Left>', '<Right>',  // the arrows
  '<Tab>', '<S-Tab>', '<BS>',  // the keys the browser would take
  '<A-x>', '<A-q>', '<A-m>',  // Alt with a letter: its scan code
  '<A-1>', '<A-0>',  // Alt with a digit
  '<C-Left>', '<C-PgUp>',  // Ctrl with a keypad key
];

test('the browser\'s keys become the BIOS words of the terminal', () =>
  withPage(async page => {
    await page.open(pageUrl('corvana-install.html'));
    await page.settle();
    const focusMoved = [];
    for (const key of keyNames) {
      await page.type(key);
      // The browser acted on none of them: Tab moved no focus to the page's links and buttons.
      if (!await page.eval('document.activeElement === document.body')) focusMoved.push(key);
    }
    // The words of the notation, as the page's host handed them over.
    const words = await page.eval('corvanaPage.keyWords()');
    const expected = keyNames.map(k => words[k.slice(1, -1).toLowerCase()]);
    assert.ok(expected.every(w => w > 0), `words handed over: ${JSON.stringify(expected)}`);
    const got = await page.eval('corvanaPage.keys()');
    assert.deepStrictEqual(got.map(w => w.toString(16)), expected.map(w => w.toString(16)));
    assert.deepStrictEqual(focusMoved, [], 'keys the browser acted on');
  }));

test('emptying drive C leaves it as a first visit finds it', () =>
  withPage(async page => {
    const drive = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-drive-'));
    headless(install, drive, [], '');
    await page.open(pageUrl('corvana-install.html'));
    await page.settle();
    await page.type(installKeys);
    await page.click('#empty', true);
    await page.settle();
    assert.deepStrictEqual((await pageState(page)).files, folderFiles(drive));
    await page.reload();
    await page.settle();
    assert.deepStrictEqual((await pageState(page)).files, folderFiles(drive));
    fs.rmSync(drive, {recursive: true});
  }));

test('a key that changes one cell redraws only that cell', () =>
  withPage(async page => {
    await page.open(pageUrl('corvana-install.html'));
    await page.settle();
    await page.eval(`window.changed = new Set();
      new MutationObserver(ms => ms.forEach(m => changed.add(m.target.nodeType === 3 ? m.target.parentNode : m.target)))
        .observe(document.getElementById('screen'), {subtree: true, childList: true, characterData: true, attributes: true});`);
    // The drive offered, C, typed over.
    await page.type('D');
    const cells = await page.eval(`[...changed].filter(n => n.parentNode && n.parentNode.className === 'row').length`);
    assert.strictEqual(cells, 1);
    assert.match((await pageState(page)).screen[5], /on\?\s+D/);
  }));

test('a visit left while a file is being written keeps drive C as a stopped run does', () =>
  withPage(async page => {
    // Stopped at the owner's name, while the launcher is still being made.
    const keys = '<Enter><Enter>';
    const drive = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-drive-'));
    headless(install, drive, [], keys);
    await page.open(pageUrl('corvana-install.html'));
    await page.settle();
    await page.type(keys);
    await page.reload();
    await page.settle();
    assert.deepStrictEqual((await pageState(page)).files, folderFiles(drive));
    fs.rmSync(drive, {recursive: true});
  }));

// Records put into the page's storage of drive C in place of what it held, as something
// other than the page could leave them: `records` is the source of an array of [key, record].
async function putRecords(page, records) {
  await page.eval(`new Promise((ok, fail) => {
    const r = indexedDB.open('/corvana/drive_c', 21);
    r.onerror = () => fail(String(r.error));
    r.onsuccess = () => {
      const t = r.result.transaction('FILE_DATA', 'readwrite'), store = t.objectStore('FILE_DATA');
      store.clear();
      for (const [key, record] of ${records}) store.put(record, key);
      t.oncomplete = () => { r.result.close(); ok(); };
      t.onabort = () => fail(String(t.error));
    };
  })`);
}

// The records of a folder's files and folders as the page keeps them: [key, its source].
function folderRecords(folder, at = '/corvana/drive_c') {
  return fs.readdirSync(folder).flatMap(name => {
    const p = path.join(folder, name), key = at + '/' + name;
    if (fs.statSync(p).isDirectory())
      return [[key, `{timestamp: new Date(), mode: 0o40777}`], ...folderRecords(p, key)];
    return [[key, `{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(${JSON.stringify([...fs.readFileSync(p)])})}`]];
  });
}

const shownMessage = page => page.eval(`document.getElementById('message').textContent`);
const offeredFiles = async page =>
  (await page.eval(`[...document.querySelectorAll('#files a')].map(a => a.textContent)`)).sort();
const emptyOffered = page => page.eval(`!document.getElementById('empty').hidden`);

// A record of drive C's storage that no file or folder of the page's can be, beside the
// files a first install left (KESTO.BAT removed, so that the second install's shows it kept).
const note = '/corvana/drive_c/NOTE.TXT';
const damagedRecords = [
  // The load comparing times threw: the first prompt showed, and no key was ever taken.
  {name: 'a time that is not a date', key: note, shown: 'C:\\NOTE.TXT',
   record: `{timestamp: 'yesterday', mode: 0o100666, contents: new Uint8Array(4)}`},
  {name: 'a date that is no time', key: note, shown: 'C:\\NOTE.TXT',
   record: `{timestamp: new Date(NaN), mode: 0o100666, contents: new Uint8Array(4)}`},
  // The load failed as a whole: drive C loaded in part, and never kept again.
  {name: 'a file with no contents', key: note, shown: 'C:\\NOTE.TXT',
   record: `{timestamp: new Date(), mode: 0o100666}`},
  {name: 'contents that are no bytes', key: note, shown: 'C:\\NOTE.TXT',
   record: `{timestamp: new Date(), mode: 0o100666, contents: 'text'}`},
  {name: 'a FIFO', key: '/corvana/drive_c/PIPE', shown: 'C:\\PIPE',
   record: `{timestamp: new Date(), mode: 0o10666}`},
  {name: 'a symbolic link', key: '/corvana/drive_c/LINK', shown: 'C:\\LINK',
   record: `{timestamp: new Date(), mode: 0o120777, contents: new Uint8Array(4)}`},
  {name: 'a file without its folder', key: '/corvana/drive_c/GONE/FILE.DAT', shown: 'C:\\GONE\\FILE.DAT',
   record: `{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(4)}`},
  // A name that would make a file outside the drive's folder.
  {name: 'a name leading out of the drive', key: '/corvana/drive_c/../ELSEWHERE', shown: 'C:\\..\\ELSEWHERE',
   record: `{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(4)}`},
  {name: 'a key that is no name', key: 42, shown: '42',
   record: `{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(4)}`},
  // Read whole into the drive and by the program, it froze the tab for most of a minute.
  // The install writes ATTRIB.DAT anew, which takes the record's place.
  {name: 'a 300 MB ATTRIB.DAT', key: '/corvana/drive_c/ATTRIB.DAT', shown: 'C:\\ATTRIB.DAT',
   record: `{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(300 << 20).fill(0x31)}`},
];

for (const row of damagedRecords) {
  test(`drive C's storage holding ${row.name}: the rest loads, the record is named, the drive is kept`, () =>
    withPage(async page => {
      const drive = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-drive-'));
      headless(install, drive, [], installKeys);
      fs.rmSync(path.join(drive, 'KESTO.BAT'));
      // A sound file of the record's name is the record's now.
      const taken = folderRecords(drive).some(([key]) => key === row.key);
      if (taken) fs.rmSync(path.join(drive, row.key.slice('/corvana/drive_c/'.length)));
      const records = folderRecords(drive).concat([[row.key, row.record]]);
      // What the first prompt finds on a drive of the sound files.
      headless(install, drive, [], '');
      const sound = folderFiles(drive).map(f => f[0]);
      const again = '<Enter><Enter><Enter>';
      const want = headless(install, drive, [], again);
      await page.open(pageUrl('corvana-install.html'));
      await page.settle();
      await putRecords(page, '[' + records.map(([key, r]) => `[${JSON.stringify(key)}, ${r}]`).join(', ') + ']');
      await page.reload();
      await page.settle();
      assert.deepStrictEqual(await offeredFiles(page), sound, 'the sound files loaded');
      const named = async () => (await shownMessage(page)).includes(row.shown + ' (');
      assert.ok(await named(), `"${await shownMessage(page)}" names no ${row.shown}`);
      assert.ok(await emptyOffered(page), 'no "Empty drive C"');
      // The first prompt takes keys, and the install ends as on a drive of the sound files.
      await page.type(again);
      const shown = await pageState(page);
      assertSameScreen(shown, want);
      assert.strictEqual(shown.status, want.status, 'the exit status');
      assert.deepStrictEqual(shown.files, folderFiles(drive), 'the files of drive C');
      // The next visit finds what this one kept; the record stays until the drive is
      // emptied, or a file takes its name.
      await page.reload();
      await page.settle();
      assert.deepStrictEqual(await offeredFiles(page), folderFiles(drive).map(f => f[0]), 'what the visit kept');
      assert.strictEqual(await named(), !taken, 'the record named on the next visit');
      // Emptied, it is as a first visit finds it.
      fs.rmSync(drive, {recursive: true});
      fs.mkdirSync(drive);
      headless(install, drive, [], '');
      await page.click('#empty', true);
      await page.settle();
      assert.deepStrictEqual([await offeredFiles(page), await shownMessage(page)],
                             [folderFiles(drive).map(f => f[0]), ''], 'drive C emptied');
      fs.rmSync(drive, {recursive: true});
    }));
}

test('drive C loads files up to 4 MB each and 16 MB in all, and names the records beyond', () =>
  withPage(async page => {
    await page.open(pageUrl('corvana-install.html'));
    await page.settle();
    const file = size => `{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(${size})}`;
    // Four files of the most a file may be fill the drive: a byte more is left out, and so
    // is a file a byte over the bound, whatever room is left.
    await putRecords(page, `[${['A', 'B', 'C', 'D'].map(n => `['/corvana/drive_c/${n}.DAT', ${file(4 << 20)}]`)},
      ['/corvana/drive_c/E.DAT', ${file(1)}], ['/corvana/drive_c/F.DAT', ${file((4 << 20) + 1)}]]`);
    await page.reload();
    await page.settle();
    assert.deepStrictEqual(await offeredFiles(page),
                           ['C:\\A.DAT', 'C:\\ATTRIB.DAT', 'C:\\B.DAT', 'C:\\C.DAT', 'C:\\D.DAT']);
    const shown = await shownMessage(page);
    assert.ok(shown.includes('C:\\E.DAT (the drive would be larger than 16 MB)'), shown);
    assert.ok(shown.includes('C:\\F.DAT (it is larger than the 4 MB a file may be)'), shown);
    await page.type(installKeys);
    await page.reload();
    await page.settle();
    assert.ok((await offeredFiles(page)).includes('C:\\KESTO.BAT'), 'the install was not kept');
  }));

test('a browser that keeps no storage for the page runs the install on a drive C of the visit', () =>
  withPage(async page => {
    // As a browser that refuses the page its storage answers.
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `Object.defineProperty(window,
      'indexedDB', {get() { throw new DOMException('storage refused', 'SecurityError'); }})`});
    const drive = fs.mkdtempSync(path.join(os.tmpdir(), 'corvana-drive-'));
    const want = headless(install, drive, [], installKeys);
    await page.open(pageUrl('corvana-install.html'));
    await page.settle();
    assert.match(await shownMessage(page), /keeps no storage for this page \(SecurityError\)/);
    await page.type(installKeys);
    const shown = await pageState(page);
    assertSameScreen(shown, want);
    assert.deepStrictEqual(shown.files, folderFiles(drive), 'the files of drive C');
    fs.rmSync(drive, {recursive: true});
  }));
