// The page: takes image files (dropped or chosen), hands them to the worker,
// reads for it the blocks of them its runs need, and shows what comes back: first
// what became of the run, in a sentence, with the files tarvisk wrote (a link for
// each and a zip of all), then tarvisk's messages and d88info's view of the
// image. Nothing leaves the computer.
'use strict';

// The page's own words. In Japanese, "|" marks where a line may break: the
// page keeps words whole (word-break: keep-all), and Japanese puts no space
// between them.
const kTexts = {
  en: {
    intro: 'Cuts the driver, the data file and the music files of the two-disk set out of a D88 floppy-disk image, exactly as the tarvisk program does, and says what the image holds and why a file is missing.',
    private: 'Nothing is uploaded: the image is read on this computer only, and this page works offline.',
    dropTitle: 'Choose or drop an image',
    dropHint: 'Drop a .d88 file anywhere on this page, or choose it with the button below. Several files given together are cut as one set, the image that holds Disk 1 first, with the music files numbered across them.',
    chooseTitle: 'Choose an image',
    chooseHint: 'Choose a .d88 file with the button below. Several files chosen together are cut as one set, the image that holds Disk 1 first, with the music files numbered across them.',
    choose: 'Image files: ',
    footer: 'The same code as the tarvisk and d88info programs, compiled to WebAssembly.',
    licenses: 'Licenses of the parts this page holds',
    licensesIntro: 'Beside tarvisk’s own code, this page holds these parts, each under its license:',
    set: 'These {count} files are one set, taken in this order:',
    bytes: '{count} bytes',
    phasewait: 'Waiting for the image before it…',
    phasecut: 'Cutting the files…',
    phaseinfo: 'Writing d88info’s view…',
    stop: 'Stop',
    saveall: 'Save all ({name})',
    save: 'Save',
    savefor: 'Save {name}',
    name: 'Name',
    size: 'Size (bytes)',
    messages: 'tarvisk’s messages',
    nomessages: '(none)',
    info: 'What the image holds (d88info)',
    cutoff: 'd88info’s view runs to {total} bytes; the first {kept} are shown here. d88info run on a computer shows all of it.',
    failed: 'The run stopped unexpectedly: {message}',
    stopped: 'Stopped.',
    stoppedcut: 'Stopped before the cut was done: no file is offered. Choose the image again to cut it.',
  },
  ja: {
    intro: 'D88 フロッピーディスクイメージから、|2枚組の|ディスクの|ドライバ・|データファイル・|音楽ファイルを| tarvisk プログラムと|まったく|同じように|切り出し、|イメージの|中身と、|ファイルが|足りない|理由を|示します。',
    private: '何も|アップロード|されません。|イメージは|このコンピューターの|中だけで|読み込まれ、|このページは|オフラインでも|動きます。',
    dropTitle: 'イメージを|選ぶか|ドロップ',
    dropHint: 'このページの|どこかに| .d88 ファイルを|ドロップするか、|下の|ボタンで|選んでください。|一度に|渡した|複数の|ファイルは、| Disk 1 の|イメージを|先に、|1組の|セットとして|切り出し、|音楽ファイルの|番号を|通して|付けます。',
    chooseTitle: 'イメージを|選ぶ',
    chooseHint: '下の|ボタンで| .d88 ファイルを|選んでください。|一度に|選んだ|複数の|ファイルは、| Disk 1 の|イメージを|先に、|1組の|セットとして|切り出し、|音楽ファイルの|番号を|通して|付けます。',
    choose: 'イメージファイル: ',
    footer: 'tarvisk と d88info の|プログラムと|同じ|コードを| WebAssembly に|したものです。',
    licenses: 'このページに|含まれる|部品の|ライセンス',
    licensesIntro: 'このページには| tarvisk 自身の|コードの|ほかに、|次の|部品が|それぞれの|ライセンスで|含まれています:',
    set: 'この {count} 個の|ファイルを|1組の|セットとして、|次の|順に|扱いました:',
    bytes: '{count} バイト',
    phasewait: '前の|イメージの|処理を|待っています…',
    phasecut: 'ファイルを|切り出しています…',
    phaseinfo: 'd88info の|表示を|作っています…',
    stop: '中止',
    saveall: 'すべて|保存（{name}）',
    save: '保存',
    savefor: '{name} を保存',
    name: '名前',
    size: 'サイズ（バイト）',
    messages: 'tarvisk の|メッセージ',
    nomessages: '（なし）',
    info: 'イメージの|中身（d88info の|表示）',
    cutoff: 'd88info の|表示は {total} バイト|あります。|ここでは|最初の {kept} バイトだけを|表示しています。|すべては|コンピューターで| d88info を|実行すると|見られます。',
    failed: '処理が|予期せず|止まりました: {message}',
    stopped: '中止しました。',
    stoppedcut: '切り出しの|途中で|中止しました。|ファイルは|出力していません。|イメージを|選び直すと、|もう一度|切り出します。',
  },
};

const language = (navigator.languages && navigator.languages[0] || navigator.language || 'en')
  .toLowerCase().startsWith('ja') ? 'ja' : 'en';

// A phone or a tablet without a mouse has nothing to drop a file with; a tablet
// may gain or lose its mouse while the page is open.
const touch = typeof matchMedia === 'function' ? matchMedia('(hover: none) and (pointer: coarse)') : null;

// A text's parts between the places where a line may break; values are put in
// after the split, so that a "|" in a file name stays as it is.
function Parts(key, values) {
  const text = kTexts[language][key] !== undefined ? kTexts[language][key] : kTexts.en[key];
  if (text === undefined) return [];
  return text.split('|').map((part) => part.replace(/\{(\w+)\}/g, (_, name) => String(values[name])));
}

function Text(key, values) {
  return Parts(key, values || {}).join('');
}

// The text as nodes, with a <wbr> where a line may break.
function Words(key, values) {
  const nodes = [];
  for (const part of Parts(key, values || {})) {
    if (nodes.length) nodes.push(document.createElement('wbr'));
    nodes.push(part);
  }
  return nodes;
}

function Element(tag, attributes, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) element.setAttribute(name, value);
  for (const child of children.flat()) element.append(child);
  return element;
}

// The names the images have for the programs: each file's own, made unique
// where files from different folders share one.
function ImageNames(files) {
  // The same File chosen twice is one image: given again under its one name, it
  // is read once.
  const named = new Map();
  const taken = new Set();
  return files.map((file) => {
    if (named.has(file)) return named.get(file);
    let name = file.name;
    for (let k = 2; taken.has(name); ++k) name = file.name + ' (' + k + ')';
    taken.add(name);
    named.set(file, name);
    return name;
  });
}

function ZipName(name) {
  return (name.replace(/\.[^.]*$/, '') || name) + '.zip';
}

function Bytes(count) {
  return count.toLocaleString(language);
}

const shiftjis = new TextDecoder('shift_jis');
const utf8 = new TextDecoder('utf-8');

// tarvisk's messages are Shift_JIS; the line that names an image among several
// holds the name as given, in UTF-8, under the folder the worker puts images in.
function MessageText(bytes) {
  const heading = /^image \d+ of \d+: /.exec(utf8.decode(bytes.subarray(0, 40)));
  if (!heading) return shiftjis.decode(bytes);
  return heading[0] + utf8.decode(bytes).slice(heading[0].length).replace(/^\/image\//, '');
}

function MessageLine(line) {
  const text = MessageText(line.bytes).replace(/\r?\n$/, '');
  // tarvisk's fixed messages are Japanese, its other lines English: each says
  // which, for a reader's voice and for the fonts.
  const lang = /[^\x00-\x7f]/.test(text) ? 'ja' : 'en';
  return Element('li', { class: line.stream ? 'error' : 'out', lang }, Element('span', {}, text));
}

// A line of the run's story, as the plan gives it in the page's language; in
// Japanese with a <wbr> between the parts a line may break between.
function StoryWords(line) {
  if (language !== 'ja') return [line.en];
  const nodes = [];
  for (const part of line.ja_parts) {
    if (nodes.length) nodes.push(document.createElement('wbr'));
    nodes.push(part);
  }
  return nodes;
}

// A line of d88info's view that wraps where the page is too narrow for it; what
// runs over is indented past the line's own indent, so that where each line
// starts stays plain.
function Hanging(line) {
  const span = Element('span', { class: 'line' }, line);
  const indent = line.length - line.trimStart().length + 4;
  span.style.paddingLeft = indent + 'ch';
  span.style.textIndent = -indent + 'ch';
  return span;
}

// One result section per job, from the moment it is given until it is done:
// first what became of it, with the files, then tarvisk's messages and
// d88info's view.
class Job {
  constructor(id, files) {
    this.id = id;
    this.files = files;
    this.name = files.map((file) => file.name).join(' + ');
    // Several files are one set, each an image of its own, taken in the order the
    // plan of the cut gives; the programs read each File as they need it, and
    // copy none whole.
    this.images = files;
    this.imagenames = ImageNames(files);
    const heading = Element('h2', { id: 'job-' + id }, this.name);
    this.section = Element('section', { class: 'job', 'aria-labelledby': 'job-' + id }, heading);
    this.result = Element('div', { class: 'result' });
    this.phase = Element('span', { class: 'phase' }, Words('phasewait'));
    this.bar = Element('progress', { max: '1', 'aria-labelledby': 'job-' + id });
    this.stop = Element('button', { type: 'button', class: 'stop' }, Text('stop'));
    this.stop.addEventListener('click', () => Stop(this));
    this.progress = Element('p', { class: 'progress' }, this.phase, ' ', this.bar, ' ', this.stop);
    this.messages = Element('ol', { class: 'messages' });
    this.view = Element('div', { class: 'view' });
    this.section.append(this.result, this.progress,
      Element('h3', {}, Words('messages')), this.messages, this.view);
    this.cut = null;
    this.filelinks = null;  // the links of files whose Blobs have not yet come
    document.getElementById('results').prepend(this.section);
  }

  Message() {
    const newest = this.files.reduce((time, file) => Math.max(time, file.lastModified || 0), 0);
    return {
      type: 'job', id: this.id, time: newest, language,
      images: this.images.map((image, k) => ({ name: this.imagenames[k], size: image.size,
        folder: !!image.folder, file: image.folder ? null : image })),
    };
  }

  Lines(lines) {
    this.messages.append(...lines.map(MessageLine));
  }

  Progress(phase, fraction) {
    this.phase.replaceChildren(...Words('phase' + phase));
    if (fraction === undefined) this.bar.removeAttribute('value');
    else this.bar.value = fraction;
  }

  // tarvisk's part: its messages, its files, a zip of them all, and what became of
  // the run, in the plan's words.
  Cut(message) {
    this.cut = message;
    // The lines that came as they were written are shown already; the rest of
    // the record follows them.
    this.Lines(message.cut.lines.slice(this.messages.children.length));
    if (!message.cut.lines.length) this.messages.append(Element('li', { class: 'none' }, Text('nomessages')));
    this.Show(message.plan);
    this.Progress('info', 0);
  }

  // The headline first and "Save all" right under it, so that both are on
  // screen once the cut is done, however narrow the page; then the rest of the
  // story, the order of a set's images, and each file. The colour is the
  // verdict's: every file cut, or not.
  Show(plan) {
    const cut = this.cut;
    const [first, ...rest] = plan.story;
    this.headline = Element('p', { class: 'headline', tabindex: '-1' }, StoryWords(first));
    if (plan.verdict.code !== 'all_cut') this.headline.classList.add('trouble');
    const part = [this.headline];
    this.filelinks = [];
    if (cut.files.length) {
      // Named after the set's first image.
      const zipname = ZipName(plan.plan.images[0].path);
      const all = Element('a', { download: zipname, class: 'all' }, Words('saveall', { name: zipname }));
      all.href = URL.createObjectURL(cut.zip);
      part.push(Element('p', { class: 'save' }, all));
    }
    for (const line of rest) part.push(Element('p', {}, StoryWords(line)));
    if (plan.plan.images.length > 1) {
      part.push(Element('p', { class: 'set' }, Words('set', { count: plan.plan.images.length })),
        Element('ol', { class: 'order' }, ...plan.plan.images.map((image) =>
          // A folder has no size worth telling.
          Element('li', {}, this.images[image.given].folder ? image.path : image.path + ' (' +
            Text('bytes', { count: Bytes(this.images[image.given].size) }) + ')'))));
    }
    if (cut.files.length) {
      const rows = cut.files.map((file) => {
        const link = Element('a', { download: file.name, class: 'file',
          'aria-label': Text('savefor', { name: file.name }) }, Text('save'));
        this.filelinks.push(link);
        return Element('tr', {}, Element('td', { class: 'name' }, file.name),
          Element('td', { class: 'size' }, Bytes(file.size)), Element('td', {}, link));
      });
      part.push(Element('table', { class: 'files' },
        Element('thead', {}, Element('tr', {}, Element('th', { scope: 'col' }, Text('name')),
          Element('th', { scope: 'col', class: 'size' }, Words('size')), Element('td', {}))),
        Element('tbody', {}, ...rows)));
    }
    this.result.replaceChildren(...part);
    // Both on the screen: "Save all" first, then the headline above it, each
    // scrolled no further than it needs.
    const save = this.result.querySelector('.save');
    if (save) save.scrollIntoView({ block: 'nearest' });
    this.headline.scrollIntoView({ block: 'nearest' });
    this.headline.focus({ preventScroll: true });
  }

  // The files' bytes, which come after the result as one Blob: each link takes
  // its file's part, and its address, when it is shown or about to be used, not
  // all of them at once (an address costs the page's thread a fraction of a
  // millisecond, and a large image gives hundreds of files).
  Files(message) {
    const cut = this.cut;
    let start = 0;
    this.filelinks.forEach((link, k) => {
      const end = start + cut.files[k].size;
      Offer(link, message.blob, start, end);
      start = end;
    });
    this.filelinks = null;
  }

  // d88info's view, as it printed it (up to the worker's limit): English, and
  // labelled so on a Japanese page.
  Info(message) {
    this.progress.remove();
    const info = message.info;
    const text = info.lines.map((line) => utf8.decode(line.bytes)).join('');
    const view = [Element('h3', {}, Words('info'))];
    if (info.total > info.kept) {
      view.push(Element('p', { class: 'cutoff' },
        Words('cutoff', { total: Bytes(info.total), kept: Bytes(info.kept) })));
    }
    view.push(Element('pre', { class: 'info', lang: language }, ...(text.match(/[^\n]*\n|[^\n]+$/g) || []).map(Hanging)));
    this.view.replaceChildren(...view);
    // How many bytes of the images were read, for the tests.
    this.section.dataset.bytesread = message.read;
    this.section.classList.add('done');
  }

  // A run that stopped half-way, on its own or by the Stop button: whatever
  // tarvisk finished stays.
  Failed(words) {
    this.progress.remove();
    if (!this.messages.children.length) this.messages.append(Element('li', { class: 'none' }, Text('nomessages')));
    const failed = Element('p', { class: 'failed', role: 'alert', tabindex: '-1' }, words);
    // Files whose Blobs never came cannot be saved one by one; "Save all" still
    // holds them.
    for (const link of this.filelinks || []) link.replaceWith('—');
    if (!this.cut) this.result.replaceChildren(failed);
    else this.view.append(failed);
    this.section.classList.add('done');
    if (!this.headline) failed.focus();
  }
}

// The links of files whose address is made when they come into view.
const offered = new WeakMap();
const inview = 'IntersectionObserver' in self ? new IntersectionObserver((entries) => {
  for (const entry of entries) if (entry.isIntersecting) Address(entry.target);
}) : null;

// Gives `link` the bytes from `start` to `end` of `blob`, its address made when
// it comes into view or is about to be followed, whichever is first. Until then
// it points at the page's own top, so that it can be reached with the keyboard.
function Offer(link, blob, start, end) {
  offered.set(link, { blob, start, end });
  link.href = '#';
  for (const kind of ['focus', 'pointerdown', 'click', 'contextmenu']) {
    link.addEventListener(kind, () => Address(link), { capture: true });
  }
  if (inview) inview.observe(link);
  else Address(link);
}

function Address(link) {
  const bytes = offered.get(link);
  if (!bytes) return;
  offered.delete(link);
  if (inview) inview.unobserve(link);
  link.href = URL.createObjectURL(bytes.blob.slice(bytes.start, bytes.end, 'application/octet-stream'));
}

// The worker is made from its inline source: a page opened from disk may load no
// script file, and a Blob's URL is of the page itself.
let worker = null;
let workerurl = null;

function StartWorker() {
  const source = document.getElementById('worker-source').textContent;
  workerurl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const started = new Worker(workerurl);
  started.onmessage = (event) => Receive(started, event.data);
  started.onerror = (event) => {
    event.preventDefault();
    Receive(started, { type: 'failed', id: null, message: event.message || 'worker error' });
  };
  worker = started;
}

// A run that stopped half-way leaves the programs' state unknown: the next job
// gets a new worker.
function StopWorker() {
  if (worker) worker.terminate();
  if (workerurl) URL.revokeObjectURL(workerurl);
  worker = null;
  workerurl = null;
}

// The jobs given and not yet done, in the order given; the worker has one of
// them at a time, so that a job still waiting can be dropped on its own.
const pending = new Map();
let running = null;
let jobs = 0;

function Next() {
  if (running || !pending.size) return;
  running = pending.values().next().value;
  if (!worker) StartWorker();
  worker.postMessage(running.Message());
  running.Progress('cut', 0);
}

function End(job, words) {
  pending.delete(job.id);
  job.Failed(words);
  if (job !== running) return;
  running = null;
  StopWorker();
}

function Stop(job) {
  if (!pending.has(job.id)) return;
  End(job, Words(job.cut ? 'stopped' : 'stoppedcut'));
  Next();
}

// Blocks of an image the worker's run needs, read here where the worker cannot
// read them itself: in WebKit only the page's thread may read a File of a page
// opened from disk. The answer goes to the worker that asked, unless it has
// been replaced since.
function ReadBlocks(from, job, message) {
  const image = job.images[message.image];
  const answer = (bytes) => {
    if (worker !== from) return;
    from.postMessage({ type: 'blocks', id: message.id, image: message.image, index: message.index,
      count: message.count, bytes }, bytes ? [bytes] : []);
  };
  image.slice(message.start, message.end).arrayBuffer().then(answer, () => answer(null));
}

function Receive(from, message) {
  if (from !== worker) return;
  const job = running && message.id === running.id ? running : null;
  if (message.type === 'read' && job) ReadBlocks(from, job, message);
  else if (message.type === 'lines' && job) job.Lines(message.lines);
  else if (message.type === 'progress' && job) job.Progress(message.phase, message.fraction);
  // Who reads the images, the worker or this page: the tests check each engine's.
  else if (message.type === 'reads' && job) job.section.dataset.reads = message.direct ? 'worker' : 'page';
  else if (message.type === 'cut' && job) job.Cut(message);
  else if (message.type === 'files' && job) job.Files(message);
  else if (message.type === 'info' && job) {
    pending.delete(job.id);
    running = null;
    job.Info(message);
  } else if (message.type === 'failed') {
    const words = Words('failed', { message: message.message });
    if (job) {
      End(job, words);
    } else if (message.id === null) {
      // The worker could not start: no job can run.
      for (const each of [...pending.values()]) End(each, words);
      running = null;
      StopWorker();
    }
  }
  Next();
}

// The files given together, in the order given: the plan of the cut orders them.
// `folders` names those of them that are folders, which a page cannot read.
function Take(list, folders) {
  const files = Array.from(list || []);
  if (!files.length) return;
  for (const file of files) if (folders && folders.has(file.name)) file.folder = true;
  const job = new Job(++jobs, files);
  pending.set(job.id, job);
  Next();
}

// The drop zone's words: "choose" where nothing can be dropped.
function Pointer() {
  const coarse = !!touch && touch.matches;
  document.getElementById('drop-title').replaceChildren(...Words(coarse ? 'chooseTitle' : 'dropTitle'));
  document.getElementById('drop-hint').replaceChildren(...Words(coarse ? 'chooseHint' : 'dropHint'));
}

function Start() {
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll('[data-text]'))
    element.replaceChildren(...Words(element.dataset.text));
  Pointer();
  if (touch && touch.addEventListener) touch.addEventListener('change', Pointer);
  const input = document.getElementById('files');
  input.addEventListener('change', () => {
    Take(input.files);
    // The same files chosen again are a new cut.
    input.value = '';
  });
  const zone = document.getElementById('drop');
  // Anywhere on the page takes a drop, so a near miss does not open the image
  // in the browser instead.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) zone.classList.remove('over');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    // Which of them are folders is told only here, while the drop is handled.
    const folders = new Set();
    for (const item of Array.from((event.dataTransfer && event.dataTransfer.items) || [])) {
      const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      if (entry && entry.isDirectory) folders.add(entry.name);
    }
    Take(event.dataTransfer && event.dataTransfer.files, folders);
  });
}

Start();
