// node pagetest.js ENGINE CASE: the browser edition's page in a real browser,
// opened from disk with the engine's default settings, given the images a person
// would give it, and checked against the native programs on the same images: the
// files it offers, one by one and in its zip, are byte for byte the files tarvisk
// writes; its messages are tarvisk's, decoded; its view of the image is
// d88info's; what it says first of each run follows from what d88info finds.
// Screenshots at a desktop's and a phone's width are kept for a person to look at.
//
// node pagetest.js ENGINE --time IMAGE...: for each image, the milliseconds from
// choosing it to its result with the download links (the median of 5 cuts), one
// line each.
//
// ENGINE: chromium (Debian's, headless, through puppeteer-core), firefox (Firefox
// ESR through puppeteer-core over WebDriver BiDi), webkit (WebKitGTK through
// python3-gi under xvfb-run, webkitpage.py).
//
// Settings: TARVISK_WEB_PAGE (the page), TARVISK_BIN_DIR (tarvisk, d88info and
// webimages of the native build), TARVISK_WEB_MODULES (node_modules holding
// puppeteer-core and fflate), TARVISK_CHROMIUM, TARVISK_FIREFOX, TARVISK_PYTHON
// (a python3 with gi and WebKit2 4.1), TARVISK_XVFB_RUN, TARVISK_WEB_ARTIFACTS
// (where the screenshots go). Exit status 0 when every check holds, 1 when one
// fails, 77 when the case cannot run here (the reason is printed).
'use strict';
const assert = require('assert');
const childprocess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');

// What each case gives the page, in turn, and what it checks beyond what every
// run checks (see CheckRun). `same` is the image the native programs are given
// for the same result; `zip` the name of the zip the page offers.
const kCases = {
  // Each file's own link, a drop, the zip of two cuts of one file, the
  // licenses; screenshots in English.
  sample: {
    language: 'en-US', screens: true, images: ['sample.d88'],
    runs: [
      { give: ['sample.d88'], same: 'sample.d88', zip: 'sample.zip', headline: '16 files cut.', each: true },
      { give: ['sample.d88'], same: 'sample.d88', zip: 'sample.zip', headline: '16 files cut.', again: true },
      { drop: 'sample.d88', same: 'sample.d88', zip: 'sample.zip', headline: '16 files cut.' },
    ],
  },
  // The sample's two disks given as two files, Disk 2 first, cut as tarvisk cuts
  // the two files given together: the same files as the sample, the image that
  // holds Disk 1 first. With an empty file beside Disk 2: Disk 2's files are cut,
  // and the empty file is named. The page in Japanese; screenshots in Japanese.
  set: {
    language: 'ja-JP', screens: true, images: ['set 2.d88', 'set 10.d88', 'sample.d88', 'empty.d88'],
    runs: [{
      give: ['set 10.d88', 'set 2.d88'], same: ['set 10.d88', 'set 2.d88'], zip: 'set 2.zip',
      headline: '16 個のファイルを切り出しました。', order: ['set 2.d88', 'set 10.d88'],
    }, {
      give: ['set 10.d88', 'empty.d88'], same: ['set 10.d88', 'empty.d88'], zip: 'set 10.zip',
      headline: '10 個のファイルを切り出しました。', order: ['set 10.d88', 'empty.d88'], trouble: true,
      details: /^empty\.d88: 空のファイルです。/, phone: true,
    }],
  },
  // The sample's Disk 1 as a raw 2D sector image, given after Disk 2 as a D88
  // image: read as the disk it stands for and cut first, as tarvisk cuts them.
  raw: {
    language: 'en-US', images: ['disk 1.2d', 'set 10.d88'],
    runs: [{
      give: ['set 10.d88', 'disk 1.2d'], same: ['set 10.d88', 'disk 1.2d'], zip: 'disk 1.zip',
      headline: '16 files cut.', order: ['disk 1.2d', 'set 10.d88'],
    }],
  },
  // Files lost on both disks: each one named, with its reason.
  damaged: {
    language: 'ja-JP', images: ['damaged.d88', 'sample.d88'],
    runs: [{
      give: ['damaged.d88'], same: 'damaged.d88', zip: 'damaged.zip', trouble: true,
      headline: '11 個のファイルを切り出しました。',
      details: /DRIVER, MUS03, MUS11, MUS12, MUS13/,
    }, {
      // A whole copy beside it: every file is cut, those the damaged image does
      // not read whole from the copy, and the page says so.
      give: ['sample.d88', 'damaged.d88'], same: ['sample.d88', 'damaged.d88'],
      zip: 'damaged.zip', headline: '16 個のファイルを切り出しました。',
      order: ['damaged.d88', 'sample.d88'], details: /sample\.d88 から/,
    }],
  },
  // Nothing to cut, and each time the page says why in its own words.
  empty: {
    language: 'en-US', images: ['empty.d88', 'short.d88', 'note.txt'],
    runs: [
      { give: ['empty.d88'], same: 'empty.d88', trouble: true,
        headline: 'Nothing was cut: the file is empty.' },
      { give: ['short.d88'], same: 'short.d88', trouble: true,
        headline: 'Nothing was cut: the file is too short to be a D88 image (33 bytes).' },
      // Text, however short, is told by what it looks like.
      { give: ['note.txt'], same: 'note.txt', trouble: true,
        headline: 'Nothing was cut: not a D88 image; it looks like text.' },
    ],
  },
  notd88: {
    language: 'ja-JP', images: ['notes.zip', 'formatted.d88'],
    runs: [
      { give: ['notes.zip'], same: 'notes.zip', trouble: true,
        headline: '何も切り出していません: D88 イメージではありません。ZIP 書庫のようです。',
        details: /^先に展開して/ },
      { give: ['formatted.d88'], same: 'formatted.d88', trouble: true,
        headline: '何も切り出していません: フォーマットしただけの空のディスクです。' },
    ],
  },
  // Stop while a long image is cut; the next image is cut as ever.
  stop: {
    language: 'en-US', images: ['long.d88', 'sample.d88'],
    runs: [
      { give: ['long.d88'], stop: true },
      { give: ['sample.d88'], same: 'sample.d88', zip: 'sample.zip', headline: '16 files cut.' },
    ],
  },
  // d88info's view of megabytes: its first MiB, and how much there is.
  limit: {
    language: 'en-US', images: ['noisy.d88'],
    runs: [{ give: ['noisy.d88'], same: 'noisy.d88', trouble: true, cutoff: 1 << 20,
      headline: 'Nothing was cut: no disk of the set.' }],
  },
  // 2 GiB, read a block at a time, never whole; a disk across a block's end.
  large: {
    language: 'en-US', images: ['large.d88'],
    runs: [{ give: ['large.d88'], same: 'large.d88', zip: 'large.zip', headline: '26 files cut.', readAtMost: 8 << 20 }],
  },
};

// The page may hold nothing bigger: it is one file a person downloads.
const kLargestPage = 1000 * 1000;
// A desktop's window and a phone's (in CSS pixels).
const kDesktop = { width: 1280, height: 800 };
const kPhone = { width: 390, height: 844 };

function Setting(name) {
  return process.env[name] || '';
}

function Skip(reason) {
  console.log('skipped: ' + reason);
  process.exit(77);
}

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

// Named files as { name: bytes }; says which differ, and how, with a hex view.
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

function Sleep(milliseconds) {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

async function Until(done, seconds) {
  for (let waited = 0; waited < seconds * 10; ++waited) {
    const value = await done();
    if (value) return value;
    await Sleep(100);
  }
  return null;
}

// The browsers, behind one set of operations. Each keeps its downloads in
// `downloads`; Download() gives the bytes of the next one to finish.

class PuppeteerBrowser {
  static async Open(engine, work, language) {
    const modules = Setting('TARVISK_WEB_MODULES');
    const puppeteer = require(path.join(modules, 'puppeteer-core'));
    const self = new PuppeteerBrowser();
    self.engine = engine;
    self.downloads = path.join(work, 'downloads');
    fs.mkdirSync(self.downloads);
    self.problems = [];
    self.requests = [];
    if (engine === 'chromium') {
      self.browser = await puppeteer.launch({
        executablePath: Setting('TARVISK_CHROMIUM'), headless: true,
        userDataDir: path.join(work, 'profile'),
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
          '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      });
      self.tab = await self.browser.newPage();
      // A download's file may show before its bytes are all in it: it is done
      // when the browser says so.
      const session = await self.browser.target().createCDPSession();
      self.names = new Map();
      self.finished = [];
      session.on('Browser.downloadWillBegin', (event) => self.names.set(event.guid, event.suggestedFilename));
      session.on('Browser.downloadProgress', (event) => {
        if (event.state === 'completed') self.finished.push(self.names.get(event.guid));
      });
      await session.send('Browser.setDownloadBehavior',
        { behavior: 'allow', downloadPath: self.downloads, eventsEnabled: true });
    } else {
      self.browser = await puppeteer.launch({
        browser: 'firefox', executablePath: Setting('TARVISK_FIREFOX'), headless: true,
        userDataDir: path.join(work, 'profile'),
        extraPrefsFirefox: {
          // No question where to save, and no panel over the page.
          'browser.download.folderList': 2,
          'browser.download.dir': self.downloads,
          'browser.download.useDownloadDir': true,
          'browser.download.always_ask_before_handling_new_types': false,
          'browser.download.alwaysOpenPanel': false,
        },
      });
      const context = await self.browser.createBrowserContext({
        downloadBehavior: { policy: 'allow', downloadPath: self.downloads },
      });
      self.tab = await context.newPage();
    }
    self.tab.on('pageerror', (error) => self.problems.push('page error: ' + error.message));
    self.tab.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warn' || message.type() === 'warning')
        self.problems.push('console ' + message.type() + ': ' + message.text());
    });
    self.tab.on('request', (request) => self.requests.push(request.url()));
    await self.tab.evaluateOnNewDocument((wanted) => {
      Object.defineProperty(navigator, 'language', { get: () => wanted });
      Object.defineProperty(navigator, 'languages', { get: () => [wanted] });
    }, language);
    return self;
  }
  async Goto(url, size) {
    await this.Size(size);
    await this.tab.goto(url);
  }
  async Size(size) {
    await this.tab.setViewport({ width: size.width, height: size.height });
  }
  // Chromium also plays a phone's touch screen (and loads the page again to
  // do so); the other drivers cannot.
  async Touch(size) {
    if (this.engine !== 'chromium') return false;
    await this.tab.setViewport({ width: size.width, height: size.height, hasTouch: true, isMobile: true });
    await this.tab.reload();
    return true;
  }
  Evaluate(source, ...args) {
    return this.tab.evaluate(source, ...args);
  }
  async Choose(selector, paths) {
    const input = await this.tab.$(selector);
    await input.uploadFile(...paths);
  }
  // Reached and pressed with the keyboard, as a person without a mouse does.
  async Press(selector) {
    await this.tab.focus(selector);
    await this.tab.keyboard.press('Enter');
  }
  async Click(selector) {
    await this.tab.click(selector);
  }
  async Screenshot(file, whole) {
    await this.tab.screenshot({ path: file, fullPage: whole });
  }
  async Download(selector, name) {
    if (this.engine === 'chromium') {
      const before = this.finished.length;
      await this.Press(selector);
      const done = await Until(() => this.finished.slice(before).includes(name), 20);
      return done ? this.Take(name) : null;
    }
    // Firefox writes a download beside its name as NAME.part and renames it
    // when whole.
    await this.Press(selector);
    const file = path.join(this.downloads, name);
    let size = -1;
    const done = await Until(() => {
      if (!fs.existsSync(file) || fs.readdirSync(this.downloads).some((each) => each.endsWith('.part'))) return false;
      const now = fs.statSync(file).size;
      const steady = now > 0 && now === size;
      size = now;
      return steady;
    }, 20);
    return done ? this.Take(name) : null;
  }
  // The download's bytes; its file goes, so that the next of its name is
  // saved under the same name.
  Take(name) {
    const file = path.join(this.downloads, name);
    const bytes = fs.readFileSync(file);
    fs.rmSync(file);
    return bytes;
  }
  async Problems() {
    return this.problems;
  }
  async Requests() {
    return this.requests;
  }
  async Close() {
    await this.browser.close();
  }
}

class WebKitBrowser {
  static async Open(engine, work, language) {
    const self = new WebKitBrowser();
    self.downloads = path.join(work, 'downloads');
    fs.mkdirSync(self.downloads);
    self.child = childprocess.spawn(Setting('TARVISK_XVFB_RUN'),
      ['-a', Setting('TARVISK_PYTHON'), path.join(__dirname, 'webkitpage.py'), self.downloads, language],
      { stdio: ['pipe', 'pipe', 'inherit'] });
    self.answers = [];
    self.waiting = [];
    self.ended = new Promise((resolve) => self.child.on('exit', resolve));
    readline.createInterface({ input: self.child.stdout }).on('line', (line) => {
      const answer = JSON.parse(line);
      const waiter = self.waiting.shift();
      if (waiter) waiter(answer);
    });
    self.child.on('exit', (code) => {
      for (const waiter of self.waiting.splice(0)) waiter({ error: 'webkitpage.py ended (' + code + ')' });
    });
    return self;
  }
  Send(command) {
    return new Promise((resolve, reject) => {
      this.waiting.push((answer) => (answer.error !== undefined ? reject(new Error(answer.error)) : resolve(answer.value)));
      this.child.stdin.write(JSON.stringify(command) + '\n');
    });
  }
  async Goto(url, size) {
    await this.Send({ op: 'open', url, width: size.width, height: size.height });
  }
  async Size(size) {
    await this.Send({ op: 'resize', width: size.width, height: size.height });
  }
  async Touch() {
    return false;
  }
  Evaluate(source, ...args) {
    return this.Send({ op: 'eval', source: source.toString(), args });
  }
  async Choose(selector, paths) {
    await this.Send({ op: 'choose', selector, paths });
  }
  // WebKitGTK's driver has no keyboard: the link is focused, then followed.
  async Press(selector) {
    await this.Evaluate((wanted) => {
      const element = document.querySelector(wanted);
      element.focus();
      element.click();
    }, selector);
  }
  async Click(selector) {
    await this.Evaluate((wanted) => document.querySelector(wanted).click(), selector);
  }
  async Screenshot(file, whole) {
    await this.Send({ op: 'screenshot', path: file, whole });
  }
  async Download(selector, name) {
    const before = (await this.Send({ op: 'downloads' })).length;
    await this.Press(selector);
    const done = await Until(async () => (await this.Send({ op: 'downloads' })).slice(before).includes(name), 20);
    if (!done) return null;
    const file = path.join(this.downloads, name);
    const bytes = fs.readFileSync(file);
    fs.rmSync(file);
    return bytes;
  }
  async Problems() {
    return await this.Evaluate(() => window.__problems || ['no record of problems']);
  }
  // The page has no way to fetch anything (its content security policy); a
  // request WebKit would make is not visible here.
  async Requests() {
    return [];
  }
  async Close() {
    await this.Send({ op: 'close' }).catch(() => {});
    await this.ended;
  }
}

// What the native programs make of an image: tarvisk in a fresh folder (its lines
// in the order written to either stream, its files), and d88info's view, both in
// the page's language.
function Native(work, names, order, language) {
  const ja = language.startsWith('ja');
  const env = { ...process.env, LC_ALL: ja ? 'ja_JP.UTF-8' : 'C.UTF-8' };
  const images = names.map((name) => path.join(work, name));
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  const output = path.join(work, 'native-output');
  const bin = Setting('TARVISK_BIN_DIR');
  const descriptor = fs.openSync(output, 'w');
  const cut = childprocess.spawnSync(path.join(bin, 'tarvisk'), images,
    { cwd: folder, env, stdio: ['ignore', descriptor, descriptor] });
  fs.closeSync(descriptor);
  const errors = childprocess.spawnSync(path.join(bin, 'tarvisk'), images,
    { cwd: fs.mkdtempSync(path.join(work, 'native-')), env, stdio: ['ignore', 'ignore', 'pipe'] });
  // d88info given the images as the page gives them: the same plan, so the same
  // order and the same story.
  const info = childprocess.spawnSync(path.join(bin, 'd88info'),
    ['--lang', ja ? 'ja' : 'en', '--', ...order],
    { cwd: work, maxBuffer: 1 << 30 });
  const json = childprocess.spawnSync(path.join(bin, 'd88info'), ['--json', '--', ...order],
    { cwd: work, maxBuffer: 1 << 30 });
  const story = JSON.parse(json.stdout.toString('utf8')).story;
  const files = {};
  for (const file of fs.readdirSync(folder)) files[file] = fs.readFileSync(path.join(folder, file));
  const decoder = new TextDecoder('shift_jis');
  // The line naming an image among several shows its name alone, as the page does.
  const lines = (bytes) => decoder.decode(bytes).split('\n').filter((line) => line !== '')
    .map((line) => line.replace(/^((?:image \d+ of \d+|イメージ \d+\/\d+): ).*\//, '$1'));
  return {
    status: cut.status, lines: lines(fs.readFileSync(output)), errors: lines(errors.stderr),
    files, info: info.stdout, story,
  };
}

// What the newest job shows, once it is done.
function Shown() {
  const job = document.querySelector('.job');
  const text = (selector) => {
    const element = job.querySelector(selector);
    return element ? element.textContent : '';
  };
  const headline = job.querySelector('.headline');
  const box = headline ? headline.getBoundingClientRect() : null;
  const all = job.querySelector('a.all');
  const allbox = all ? all.getBoundingClientRect() : null;
  return {
    language: document.documentElement.lang,
    text: document.body.innerText,
    headline: text('.headline'),
    trouble: headline ? headline.classList.contains('trouble') : false,
    focused: !!headline && document.activeElement === headline,
    // Where the result is once it has taken the focus: on the screen.
    visible: !!box && box.top >= 0 && box.bottom <= innerHeight &&
      (!allbox || (allbox.top >= 0 && allbox.bottom <= innerHeight)),
    details: [...job.querySelectorAll('.result > p:not(.headline):not(.save):not(.set)')].map((p) => p.textContent),
    failed: text('.failed'),
    lines: [...job.querySelectorAll('.messages li.out, .messages li.error')].map((item) =>
      ({ text: item.firstChild.textContent, error: item.classList.contains('error') })),
    order: [...job.querySelectorAll('.order li')].map((item) => item.textContent),
    rows: [...job.querySelectorAll('table.files tbody tr')].map((row) =>
      [...row.cells].map((cell) => cell.textContent)),
    info: text('pre.info'),
    cutoff: text('.cutoff'),
    zip: all ? all.getAttribute('download') : '',
    reads: job.dataset.reads || '',
    bytesread: Number(job.dataset.bytesread || -1),
    links: [...job.querySelectorAll('a.file')].map((link) => link.getAttribute('download')),
  };
}

// What the page's layout must never do, at any width: a box of its own that
// scrolls and hides part of what it holds, or a page wider than the window.
function Layout() {
  const boxes = [];
  for (const element of document.querySelectorAll('body *')) {
    const style = getComputedStyle(element);
    const hidden = (overflow, scroll, client) =>
      (overflow === 'auto' || overflow === 'scroll' || overflow === 'hidden') && scroll > client + 1;
    if (hidden(style.overflowY, element.scrollHeight, element.clientHeight) ||
        hidden(style.overflowX, element.scrollWidth, element.clientWidth))
      boxes.push(element.tagName.toLowerCase() + '.' + element.className);
  }
  return {
    boxes,
    wide: document.documentElement.scrollWidth > innerWidth + 1 ? document.documentElement.scrollWidth : 0,
    wordbreak: getComputedStyle(document.body).wordBreak,
  };
}

async function Give(browser, work, run) {
  const before = await browser.Evaluate(() => document.querySelectorAll('.job').length);
  if (run.drop) {
    // A drop anywhere on the page is taken as a choice of the files is.
    const bytes = fs.readFileSync(path.join(work, run.drop)).toString('base64');
    await browser.Evaluate((name, base64) => {
      const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([data], name));
      document.querySelector('footer').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, run.drop, bytes);
  } else {
    await browser.Choose('#files', run.give.map((file) => path.join(work, file)));
  }
  const started = await Until(() => browser.Evaluate((count) =>
    document.querySelectorAll('.job').length > count, before), 20);
  if (!started) throw new Error('the page took no job for ' + (run.drop || run.give.join(', ')));
}

async function CheckRun(browser, work, run, number, language) {
  await Give(browser, work, run);
  if (run.stop) {
    // Stop once the cut is under way; it must end at once, with nothing offered.
    const going = await Until(() => browser.Evaluate(() => {
      const bar = document.querySelector('.job progress');
      return !!bar && bar.value > 0;
    }), 30);
    Check('run ' + number + ': the long cut is under way', () => assert.ok(going));
    await browser.Click('.job button.stop');
    const ended = await Until(() => browser.Evaluate(() => document.querySelector('.job').classList.contains('done')), 5);
    const shown = await browser.Evaluate(Shown);
    await browser.Screenshot(path.join(Setting('TARVISK_WEB_ARTIFACTS') || os.tmpdir(), CheckRun.shot + '-stopped.png'), false);
    Check('run ' + number + ': Stop ends the cut at once, and nothing is offered', () => {
      assert.ok(ended, 'still running 5 s after Stop');
      assert.strictEqual(shown.headline, '');
      assert.strictEqual(shown.zip, '');
      assert.match(shown.failed, /^Stopped before the cut was done/);
    });
    return;
  }
  const done = await Until(() => browser.Evaluate(() => document.querySelector('.job').classList.contains('done')), 120);
  if (!done) throw new Error('run ' + number + ' did not end within 120 s');
  const native = Native(work, [].concat(run.same), [].concat(run.give || run.drop), language);
  const shown = await browser.Evaluate(Shown);
  const label = 'run ' + number + ' (' + (run.drop || run.give.join(' + ')) + '): ';
  Check(label + 'the run ended', () => assert.strictEqual(shown.failed, ''));
  // Chromium and Firefox let the worker read the Files itself; WebKit, from
  // disk, only the page.
  Check(label + 'the images are read where the engine allows', () =>
    assert.strictEqual(shown.reads, CheckRun.engine === 'webkit' ? 'page' : 'worker'));
  // tarvisk reads what it cuts twice (to plan, then to cut) and d88info reads the
  // image again, but a File is read at most once: every read of one costs the
  // page milliseconds. Of 2 GiB, only the parts where its disks lie.
  const given = [].concat(run.give || run.drop).reduce((sum, name) => {
    const stat = fs.statSync(path.join(work, name));
    return sum + (stat.isFile() ? stat.size : 0);
  }, 0);
  Check(label + 'each image is read from its File once at most (' + shown.bytesread + ' bytes)', () =>
    assert.ok(shown.bytesread >= 0 && shown.bytesread <= Math.min(given, run.readAtMost || given)));
  Check(label + 'the result says what happened, first, and takes the focus', () => {
    if (typeof run.headline === 'string') assert.strictEqual(shown.headline, run.headline);
    else assert.match(shown.headline, run.headline);
    assert.strictEqual(shown.trouble, !!run.trouble, 'marked as trouble: ' + shown.trouble);
    assert.ok(shown.focused, 'the result does not have the focus');
    assert.ok(shown.visible, 'the result and "Save all" are not on the screen');
  });
  Check(label + 'the page tells the story d88info tells of the same images, in its language', () => {
    const words = native.story.map((line) => language.startsWith('ja') ? line.ja : line.en);
    assert.deepStrictEqual([shown.headline, ...shown.details], words);
  });
  // Every file cut, and no copy to tell of: nothing more is said.
  if (!run.trouble && !run.details) {
    Check(label + 'nothing more is said when every file is cut', () => assert.deepStrictEqual(shown.details, []));
  }
  if (run.details) {
    Check(label + 'what went wrong is said', () => assert.match(shown.details.join('\n'), run.details));
  }
  if (language.startsWith('ja')) {
    Check(label + 'no English words inside the Japanese lines', () => {
      for (const line of [shown.headline, ...shown.details])
        assert.doesNotMatch(line, /\b(looks|archive|image|file)\b/, line);
    });
  }
  Check(label + 'the page follows the browser\'s language', () => assert.strictEqual(shown.language, language.slice(0, 2)));
  Check(label + 'tarvisk\'s messages, decoded, in the order written', () => {
    assert.deepStrictEqual(shown.lines.map((line) => line.text), native.lines);
    assert.deepStrictEqual(shown.lines.filter((line) => line.error).map((line) => line.text), native.errors);
  });
  Check(label + 'each file with its size', () => {
    const expected = Object.keys(native.files).map((file) =>
      [file, native.files[file].length.toLocaleString(language.slice(0, 2))]);
    assert.deepStrictEqual(shown.rows.map((row) => row.slice(0, 2)).sort(), expected.sort());
  });
  if (run.cutoff) {
    Check(label + 'd88info\'s view, cut off after its first MiB, says how long it is', () => {
      assert.ok(native.info.length > run.cutoff, 'the native view is only ' + native.info.length + ' bytes');
      assert.strictEqual(shown.info, native.info.subarray(0, run.cutoff).toString('utf8'));
      assert.ok(shown.cutoff.includes(native.info.length.toLocaleString('en')), shown.cutoff);
    });
  } else {
    Check(label + 'd88info\'s view is d88info\'s output', () => {
      assert.strictEqual(shown.info, native.info.toString('utf8'));
      assert.strictEqual(shown.cutoff, '');
    });
  }
  if (run.order) {
    Check(label + 'the set\'s order is listed', () =>
      assert.deepStrictEqual(shown.order.map((line) => line.replace(/ \(.*\)$/, '')), run.order));
  }
  if (run.each) {
    // The browser drops downloads that a page starts in quick succession (the
    // eleventh within a second): these come at a person's pace.
    const saved = {};
    for (let i = 0; i < shown.links.length; ++i) {
      await Sleep(200);
      saved[shown.links[i]] = await browser.Download('.job tbody tr:nth-child(' + (i + 1) + ') a.file', shown.links[i]);
    }
    Check(label + 'each file\'s link gives tarvisk\'s file', () => {
      for (const file of shown.links) assert.ok(saved[file], file + ' was not downloaded');
      SameFiles(saved, native.files);
    });
  }
  if (Object.keys(native.files).length) {
    Check(label + 'the zip is named after the image', () => assert.strictEqual(shown.zip, run.zip));
    await Sleep(200);
    const zip = await browser.Download('.job a.all', run.zip);
    const fflate = require(path.join(Setting('TARVISK_WEB_MODULES'), 'fflate'));
    Check(label + 'the zip holds exactly tarvisk\'s files', () => {
      assert.ok(zip, run.zip + ' was not downloaded');
      SameFiles(fflate.unzipSync(zip), native.files);
    });
    if (run.again) {
      Check(label + 'the same file cut again gives the same zip, byte for byte', () => {
        assert.ok(zip && CheckRun.zip, 'a zip is missing');
        assert.ok(Buffer.from(zip).equals(CheckRun.zip), 'the zips differ');
      });
    }
    CheckRun.zip = zip;
  } else {
    Check(label + 'nothing is offered', () => assert.strictEqual(shown.zip, ''));
  }
}

async function Screens(browser, artifacts, name) {
  for (const [size, what] of [[kDesktop, 'desktop'], [kPhone, 'phone']]) {
    await browser.Size(size);
    await Sleep(300);
    const layout = await browser.Evaluate(Layout);
    Check('at ' + size.width + ' px no box scrolls on its own and the page is no wider than the window', () => {
      assert.deepStrictEqual(layout.boxes, []);
      assert.strictEqual(layout.wide, 0, 'the page is ' + layout.wide + ' px wide');
    });
    const file = path.join(artifacts, name + '-' + what + '.png');
    await browser.Screenshot(file, true);
    console.log('screenshot: ' + file);
  }
}

async function RunCase(engine, name, test, work) {
  const page = Setting('TARVISK_WEB_PAGE');
  const made = childprocess.spawnSync(path.join(Setting('TARVISK_BIN_DIR'), 'webimages'), [work, ...test.images],
    { stdio: 'inherit' });
  if (made.status !== 0) throw new Error('webimages failed');
  Check('the page is one file under ' + kLargestPage + ' bytes', () => {
    assert.ok(fs.statSync(page).size < kLargestPage, fs.statSync(page).size + ' bytes');
  });
  const artifacts = Setting('TARVISK_WEB_ARTIFACTS') || os.tmpdir();
  fs.mkdirSync(artifacts, { recursive: true });
  CheckRun.shot = engine + '-' + name;
  CheckRun.engine = engine;
  const browser = await (engine === 'webkit' ? WebKitBrowser : PuppeteerBrowser).Open(engine, work, test.language);
  try {
    const url = 'file://' + path.resolve(page);
    await browser.Goto(url, kDesktop);
    for (const [k, run] of test.runs.entries()) {
      // A phone's width: the result and "Save all" must be on its screen too.
      if (run.phone) await browser.Size(kPhone);
      await CheckRun(browser, work, run, k + 1, test.language);
      if (run.phone) await browser.Size(kDesktop);
    }
    if (test.language.startsWith('ja')) {
      const layout = await browser.Evaluate(Layout);
      Check('Japanese words are kept whole', () => assert.strictEqual(layout.wordbreak, 'keep-all'));
    }
    if (test.screens) await Screens(browser, artifacts, engine + '-' + name + '-' + test.language.slice(0, 2));
    // What the window shows once the last result has taken the focus.
    else await browser.Screenshot(path.join(artifacts, engine + '-' + name + '.png'), false);
    if (name === 'sample') {
      const licenses = await browser.Evaluate(() => {
        const link = document.querySelector('footer a[href="#licenses"]');
        const section = document.getElementById('licenses');
        return { link: !!link, titles: [...section.querySelectorAll('summary')].map((each) => each.textContent),
          text: section.textContent };
      });
      Check('the licenses of what the page holds are at its foot', () => {
        assert.ok(licenses.link, 'no link to them');
        for (const part of ['tarvisk', 'Emscripten', 'musl', 'libc++', 'dlmalloc', 'fflate'])
          assert.ok(licenses.titles.some((title) => title.includes(part)), part + ' is missing');
        for (const words of ['Permission is hereby granted', 'Apache License', 'LLVM Exceptions', 'public domain'])
          assert.ok(licenses.text.includes(words), words + ' is missing');
      });
    }
    if (name === 'sample') {
      // axe's rules of contrast over the whole page, the licenses link among it,
      // in the page itself.
      const axe = fs.readFileSync(path.join(Setting('TARVISK_WEB_MODULES'), 'axe-core', 'axe.min.js'), 'utf8');
      const violations = await browser.Evaluate(new Function(axe + `
        return axe.run(document, { runOnly: ['color-contrast'] }).then((result) =>
          result.violations.map((violation) => violation.id + ': ' +
            violation.nodes.map((node) => node.target.join(' ')).join(', ')));`));
      Check('every text meets WCAG AA contrast (axe)', () => assert.deepStrictEqual(violations, []));
    }
    if (name === 'sample' && await browser.Touch(kPhone)) {
      const words = await browser.Evaluate(() => document.getElementById('drop').innerText);
      Check('on a touch screen the page asks to choose an image, not to drop one', () => {
        assert.match(words, /^Choose an image/);
        assert.doesNotMatch(words, /drop/i);
      });
    }
    const requests = await browser.Requests();
    Check('nothing was fetched or sent but the page itself and its worker', () => {
      assert.deepStrictEqual(requests.filter((request) => request !== url && !/^(blob|data):/.test(request)), []);
    });
    const problems = await browser.Problems();
    Check('no error or warning in the console', () => assert.deepStrictEqual(problems, []));
  } finally {
    await browser.Close();
  }
}

// The benchmark's figure: from choosing an image to its download links.
async function Time(engine, images, work) {
  const page = Setting('TARVISK_WEB_PAGE');
  const browser = await (engine === 'webkit' ? WebKitBrowser : PuppeteerBrowser).Open(engine, work, 'en-US');
  try {
    await browser.Goto('file://' + path.resolve(page), kDesktop);
    for (const image of images) {
      const times = [];
      for (let run = 0; run < 5; ++run) {
        // Measured in the page: from the input's change to the moment the
        // result stands with its links (where there are files).
        await browser.Evaluate(() => {
          window.__chosen = window.__linked = undefined;
          document.addEventListener('change', () => { window.__chosen = performance.now(); }, { capture: true, once: true });
          // The job before may still be getting its links.
          const before = document.querySelector('.job');
          const observer = new MutationObserver(() => {
            const job = document.querySelector('.job');
            const link = job && job.querySelector('a.all');
            if (job && job !== before && job.querySelector('.headline') && (!link || link.href !== '')) {
              window.__linked = performance.now();
              observer.disconnect();
            }
          });
          observer.observe(document.getElementById('results'), { subtree: true, childList: true, attributes: true });
        });
        await Give(browser, path.dirname(image), { give: [path.basename(image)] });
        const took = await Until(() => browser.Evaluate(() =>
          window.__linked === undefined ? 0 : Math.max(1, Math.round(window.__linked - window.__chosen))), 600);
        if (!took) throw new Error('no result for ' + image);
        times.push(took);
        await Until(() => browser.Evaluate(() => document.querySelector('.job').classList.contains('done')), 600);
      }
      times.sort((a, b) => a - b);
      console.log(image + ' ' + times[2]);
    }
  } finally {
    await browser.Close();
  }
}

function Engine(engine) {
  const page = Setting('TARVISK_WEB_PAGE');
  if (!page || !fs.existsSync(page)) Skip('no page to test: build it (preset web) and give TARVISK_WEB_PAGE');
  const modules = Setting('TARVISK_WEB_MODULES');
  if (engine === 'chromium' || engine === 'firefox') {
    if (!modules || !fs.existsSync(path.join(modules, 'puppeteer-core'))) Skip('puppeteer-core is not installed (npm ci)');
  }
  const program = { chromium: 'TARVISK_CHROMIUM', firefox: 'TARVISK_FIREFOX', webkit: 'TARVISK_PYTHON' }[engine];
  if (!program) {
    console.error('Usage: node pagetest.js chromium|firefox|webkit ' + Object.keys(kCases).join('|'));
    process.exit(2);
  }
  if (!Setting(program) || !fs.existsSync(Setting(program))) Skip(engine + ' is not installed');
  if (engine === 'webkit' && !fs.existsSync(Setting('TARVISK_XVFB_RUN'))) Skip('xvfb-run is not installed');
}

async function Main() {
  const [engine, name, ...rest] = process.argv.slice(2);
  Engine(engine);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvisk-web-' + engine + '-' + name.replace(/^-+/, '') + '-'));
  try {
    if (name === '--time') {
      await Time(engine, rest.map((image) => path.resolve(image)), work);
      return;
    }
    const test = kCases[name];
    if (!test) {
      console.error('Usage: node pagetest.js ENGINE ' + Object.keys(kCases).join('|'));
      process.exit(2);
    }
    await RunCase(engine, name, test, work);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

Main().then(() => {
  console.log(failures ? failures + ' check(s) failed' : 'every check holds');
  process.exit(failures ? 1 : 0);
}, (error) => {
  console.log('FAIL: ' + (error && error.stack || error));
  process.exit(1);
});
