// node pagetest.js CASE: the browser edition's page in a real browser (Debian's
// chromium, headless, driven by puppeteer-core), given the images a person would
// give it, checked against the native programs on the same images: the files it
// offers, one by one and in its zip, are byte for byte the files tarvisk writes;
// its messages are tarvisk's, decoded; its view of the image is d88info's. A
// screenshot of each case is kept for a person to look at.
//
// Settings: TARVISK_WEB_PAGE (the page), TARVISK_BIN_DIR (tarvisk, d88info and
// webimages of the native build), TARVISK_WEB_MODULES (node_modules holding
// puppeteer-core and fflate), TARVISK_CHROMIUM, TARVISK_WEB_ARTIFACTS (where the
// screenshots go). Exit status 0 when every check holds, 1 when one fails, 77 when
// the case cannot run here (the reason is printed).
'use strict';
const assert = require('assert');
const childprocess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const kCases = {
  sample: { give: ['sample.d88'], same: 'sample.d88', zip: 'sample.zip', language: 'en-US', drop: true },
  // The sample's two disks given as two files, in reverse order; a plain name
  // order would also put "set 10" first, and number Disk 2's files first.
  set: {
    give: ['set 10.d88', 'set 2.d88'], same: 'sample.d88', zip: 'set 2.zip', language: 'en-US',
    order: ['set 2.d88', 'set 10.d88'],
  },
  // Files lost on both disks; the page in Japanese.
  damaged: {
    give: ['damaged.d88'], same: 'damaged.d88', zip: 'damaged.zip', language: 'ja-JP',
    reasons: ['5/0/3/1', 'track 70', 'past the end of the file'],
  },
};

// The page may hold nothing bigger: it is one file a person downloads.
const kLargestPage = 1000 * 1000;

function Setting(name) {
  return process.env[name] || '';
}

function Skip(reason) {
  console.log('skipped: ' + reason);
  process.exit(77);
}

const name = process.argv[2];
const test = kCases[name];
if (!test) {
  console.error('Usage: node pagetest.js ' + Object.keys(kCases).join('|'));
  process.exit(2);
}
const page = Setting('TARVISK_WEB_PAGE');
const bin = Setting('TARVISK_BIN_DIR');
const modules = Setting('TARVISK_WEB_MODULES');
const chromium = Setting('TARVISK_CHROMIUM');
const artifacts = Setting('TARVISK_WEB_ARTIFACTS') || os.tmpdir();
if (!page || !fs.existsSync(page)) Skip('no page to test: build it (preset web) and give TARVISK_WEB_PAGE');
if (!chromium || !fs.existsSync(chromium)) Skip('chromium is not installed');
if (!modules || !fs.existsSync(path.join(modules, 'puppeteer-core'))) Skip('puppeteer-core is not installed (npm ci)');
const puppeteer = require(path.join(modules, 'puppeteer-core'));
const fflate = require(path.join(modules, 'fflate'));

let failures = 0;
function Check(what, check) {
  try {
    check();
    console.log('ok: ' + what);
  } catch (error) {
    ++failures;
    console.log('FAIL: ' + what + '\n' + error.message);
  }
}

function Hex(bytes) {
  return Buffer.from(bytes.slice(0, 64)).toString('hex').replace(/(..)/g, '$1 ').trim() +
    (bytes.length > 64 ? ' ...' : '');
}

// Named files as { name: Buffer }; says which differ, and how, with a hex view.
function SameFiles(got, expected) {
  assert.deepStrictEqual(Object.keys(got).sort(), Object.keys(expected).sort(), 'the names differ');
  for (const file of Object.keys(expected)) {
    const a = Buffer.from(got[file]);
    const b = expected[file];
    if (!a.equals(b)) {
      throw new Error(file + ' differs: ' + a.length + ' bytes, expected ' + b.length +
        '\n  got:      ' + Hex(a) + '\n  expected: ' + Hex(b));
    }
  }
}

// What the native programs make of an image: tarvisk in a fresh folder (its lines
// in the order written to either stream, its files), and d88info's view.
function Native(work, image) {
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  const output = path.join(work, 'native-output');
  const descriptor = fs.openSync(output, 'w');
  const cut = childprocess.spawnSync(path.join(bin, 'tarvisk'), [image],
    { cwd: folder, stdio: ['ignore', descriptor, descriptor] });
  fs.closeSync(descriptor);
  const errors = childprocess.spawnSync(path.join(bin, 'tarvisk'), [image],
    { cwd: fs.mkdtempSync(path.join(work, 'native-')), stdio: ['ignore', 'ignore', 'pipe'] });
  const info = childprocess.spawnSync(path.join(bin, 'd88info'), [image]);
  const files = {};
  for (const file of fs.readdirSync(folder)) files[file] = fs.readFileSync(path.join(folder, file));
  const decoder = new TextDecoder('shift_jis');
  const lines = (bytes) => decoder.decode(bytes).split('\n').filter((line) => line !== '');
  return {
    status: cut.status, lines: lines(fs.readFileSync(output)), errors: lines(errors.stderr),
    files, info: info.stdout.toString('utf8'), infostatus: info.status,
  };
}

async function WaitFor(done, seconds) {
  for (let waited = 0; waited < seconds * 10; ++waited) {
    if (done()) return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return false;
}

async function Run() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvisk-web-' + name + '-'));
  try {
    await RunIn(work);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function RunIn(work) {
  const made = childprocess.spawnSync(path.join(bin, 'webimages'), [work], { stdio: 'inherit' });
  if (made.status !== 0) throw new Error('webimages failed');
  const native = Native(work, path.join(work, test.same));
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);

  Check('the page is one file under ' + kLargestPage + ' bytes', () => {
    assert.ok(fs.statSync(page).size < kLargestPage, fs.statSync(page).size + ' bytes');
  });

  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: path.join(work, 'profile'),
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 900, height: 800 });
    const problems = [];
    const requests = [];
    tab.on('pageerror', (error) => problems.push('page error: ' + error.message));
    tab.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning')
        problems.push('console ' + message.type() + ': ' + message.text());
    });
    tab.on('request', (request) => requests.push(request.url()));
    await tab.evaluateOnNewDocument((language) => {
      Object.defineProperty(navigator, 'language', { get: () => language });
      Object.defineProperty(navigator, 'languages', { get: () => [language] });
    }, test.language);
    const session = await browser.target().createCDPSession();
    // A download's file may show before its bytes are all in it: it is done when
    // the browser says so.
    const names = new Map();
    const completed = new Set();
    session.on('Browser.downloadWillBegin', (event) => names.set(event.guid, event.suggestedFilename));
    session.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') completed.add(names.get(event.guid));
    });
    await session.send('Browser.setDownloadBehavior',
      { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });

    const url = 'file://' + path.resolve(page);
    await tab.goto(url);
    const input = await tab.$('#files');
    await input.uploadFile(...test.give.map((file) => path.join(work, file)));
    await tab.waitForSelector('.job.done', { timeout: 60000 });

    const shown = await tab.evaluate(() => {
      const job = document.querySelector('.job');
      return {
        language: document.documentElement.lang,
        text: document.body.innerText,
        failed: job.querySelector('.failed') ? job.querySelector('.failed').textContent : '',
        lines: [...job.querySelectorAll('.messages li.out, .messages li.error')].map((item) =>
          ({ text: item.firstChild.textContent, error: item.classList.contains('error') })),
        order: [...job.querySelectorAll('.order li')].map((item) => item.textContent),
        rows: [...job.querySelectorAll('table.files tbody tr')].map((row) =>
          [...row.cells].map((cell) => cell.textContent)),
        info: job.querySelector('pre.info').textContent,
        zip: job.querySelector('a.all') ? job.querySelector('a.all').getAttribute('download') : '',
      };
    });
    Check('the run finished', () => assert.strictEqual(shown.failed, ''));
    Check('the page follows the browser\'s language', () => {
      assert.strictEqual(shown.language, test.language.slice(0, 2));
      const own = test.language.startsWith('ja') ? 'ファイル' : 'Files';
      assert.ok(shown.text.includes(own), 'no "' + own + '" on the page');
    });
    Check('tarvisk\'s messages, decoded, in the order written', () => {
      assert.deepStrictEqual(shown.lines.map((line) => line.text), native.lines);
      assert.deepStrictEqual(shown.lines.filter((line) => line.error).map((line) => line.text),
        native.errors);
    });
    Check('the decoded messages are on the page', () => {
      for (const line of native.lines) assert.ok(shown.text.includes(line), 'missing: ' + line);
    });
    Check('each file with its size', () => {
      const expected = Object.keys(native.files).sort().map((file) =>
        [file, native.files[file].length.toLocaleString(test.language.slice(0, 2))]);
      assert.deepStrictEqual(shown.rows.map((row) => row.slice(0, 2)).sort(), expected);
    });
    Check('d88info\'s view is d88info\'s output', () => assert.strictEqual(shown.info, native.info));
    for (const reason of test.reasons || [])
      Check('the reason "' + reason + '" is shown', () => assert.ok(shown.text.includes(reason)));
    if (test.order) {
      Check('the set\'s order is listed', () => {
        assert.deepStrictEqual(shown.order.map((line) => line.replace(/ \(.*\)$/, '')), test.order);
      });
      const sorted = await tab.evaluate(() => ['Disk 10', 'disk 2', 'Disk 1', 'Disk 02b', 'a',
        'B', 'Disk 2'].sort(NaturalCompare));
      Check('natural name order', () => assert.deepStrictEqual(sorted,
        ['a', 'B', 'Disk 1', 'Disk 2', 'disk 2', 'Disk 02b', 'Disk 10']));
    }

    // Each file's own link, and "Download all", reached and pressed with the
    // keyboard, saved as the browser saves a download.
    // The browser drops downloads that a page starts in quick succession (here
    // the eleventh within a second): these come at a person's pace.
    async function Download(selector, file) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      await tab.focus(selector);
      await tab.keyboard.press('Enter');
      const saved = path.join(downloads, file);
      return await WaitFor(() => completed.has(file), 20) ? fs.readFileSync(saved) : null;
    }
    const links = await tab.$$eval('.job a.file', (all) => all.map((link) => link.getAttribute('download')));
    const saved = {};
    for (let i = 0; i < links.length; ++i)
      saved[links[i]] = await Download('.job tbody tr:nth-child(' + (i + 1) + ') a.file', links[i]);
    Check('each file\'s link gives tarvisk\'s file', () => {
      for (const file of links)
        assert.ok(saved[file], file + ' was not downloaded; saved: ' + fs.readdirSync(downloads).join(' '));
      SameFiles(saved, native.files);
    });

    if (Object.keys(native.files).length) {
      Check('the zip is named after the image', () => assert.strictEqual(shown.zip, test.zip));
      const zip = await Download('.job a.all', test.zip);
      Check('the zip holds exactly tarvisk\'s files', () => {
        assert.ok(zip, test.zip + ' was not downloaded');
        SameFiles(fflate.unzipSync(zip), native.files);
      });
    }

    fs.mkdirSync(artifacts, { recursive: true });
    const screenshot = path.join(artifacts, 'web-' + name + '.png');
    await tab.screenshot({ path: screenshot, fullPage: true });
    console.log('screenshot: ' + screenshot);

    // A drop anywhere on the page is taken as a choice of the files is.
    if (test.drop) {
      const bytes = fs.readFileSync(path.join(work, test.give[0])).toString('base64');
      await tab.evaluate((name, base64) => {
        const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], name));
        document.querySelector('footer').dispatchEvent(
          new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, test.give[0], bytes);
      await tab.waitForFunction(() => document.querySelectorAll('.job.done').length === 2, { timeout: 60000 });
      const dropped = await tab.$$eval('.job:first-child a.file', (all) => all.map((link) => link.getAttribute('download')));
      Check('a drop on the page cuts the image', () =>
        assert.deepStrictEqual(dropped.sort(), Object.keys(native.files).sort()));
    }

    Check('nothing was fetched or sent but the page itself and its worker', () => {
      const others = requests.filter((request) => request !== url && !request.startsWith('blob:'));
      assert.deepStrictEqual(others, []);
    });
    Check('no error or warning in the console', () => assert.deepStrictEqual(problems, []));

  } finally {
    await browser.close();
  }
}

Run().then(() => {
  console.log(failures ? failures + ' check(s) failed' : 'every check holds');
  process.exit(failures ? 1 : 0);
}, (error) => {
  console.log('FAIL: ' + (error && error.stack || error));
  process.exit(1);
});
