// The page: takes image files (dropped or chosen), hands them to the worker, and
// shows what comes back: tarvisk's messages, the files it wrote with a link for
// each and a zip of all, and d88info's view of the image. Nothing leaves the
// computer: the worker reads the files where they lie.
'use strict';

const kTexts = {
  en: {
    intro: 'Cuts the driver, the data file and the music files of the two-disk set out of a D88 floppy-disk image, exactly as the tarvisk program does, and shows what the image holds and why a file is missing.',
    private: 'Nothing is uploaded: the image is read on this computer only, and this page works offline.',
    dropTitle: 'Choose or drop an image',
    dropHint: 'Drop a .d88 file anywhere on this page, or choose it below. Several files given together are read as one image, joined in natural name order (Disk 1 before Disk 2, 2 before 10), and numbered as tarvisk numbers that joined image.',
    choose: 'Image files: ',
    footer: 'The same code as the tarvisk and d88info programs, compiled to WebAssembly. Zip files are written with fflate (MIT license).',
    working: 'Working on {name}…',
    phasewait: 'Waiting for the image before it',
    phasecut: 'Cutting the files',
    phaseinfo: 'Examining the image',
    done: 'Done: {name}.',
    set: 'These {count} files were read as one image, joined in this order:',
    messages: 'tarvisk’s messages',
    nomessages: '(none: no disk of the set was recognised)',
    files: 'Files',
    name: 'Name',
    size: 'Size (bytes)',
    bytes: '{count} bytes',
    link: 'Download',
    linkfor: 'Download {name}',
    all: 'Download all ({name})',
    written: '{count} files written.',
    one: '1 file written.',
    none: 'No file was written.',
    status: 'tarvisk ended with status {status}.',
    why: 'd88info’s view below says what each disk is and why a file is missing.',
    info: 'What the image holds (d88info)',
    failed: 'The run stopped unexpectedly: {message}',
    stop: 'Stop',
    stopped: 'Stopped.',
    cutoff: 'd88info’s view runs to {total} bytes; the first {kept} are shown here. d88info run on a computer shows all of it.',
    gloss1: 'Disk 1 recognised.',
    gloss2: 'Disk 2 recognised.',
    glossopen: 'The file cannot be opened.',
  },
  ja: {
    intro: 'D88 フロッピーディスクイメージから、2枚組ディスクのドライバ・データファイル・音楽ファイルを tarvisk プログラムとまったく同じように切り出し、イメージの中身と、ファイルが足りないときはその理由を表示します。',
    private: '何もアップロードされません。イメージはこのコンピューターの中だけで読み込まれ、このページはオフラインでも動きます。',
    dropTitle: 'イメージを選ぶかドロップ',
    dropHint: 'このページのどこかに .d88 ファイルをドロップするか、下で選んでください。一度に渡した複数のファイルは、名前の自然順（Disk 1 の次に Disk 2、2 の次に 10）につないだ1つのイメージとして読み、tarvisk がそのイメージに付ける番号で出力します。',
    choose: 'イメージファイル: ',
    footer: 'tarvisk と d88info のプログラムと同じコードを WebAssembly にしたものです。zip ファイルは fflate（MIT ライセンス）で書き出します。',
    working: '{name} を処理しています…',
    phasewait: '前のイメージの処理を待っています',
    phasecut: 'ファイルを切り出しています',
    phaseinfo: 'イメージを調べています',
    done: '完了: {name}',
    set: 'この {count} 個のファイルを、次の順につないだ1つのイメージとして読みました:',
    messages: 'tarvisk のメッセージ',
    nomessages: '（なし: セットのディスクは認識されませんでした）',
    files: 'ファイル',
    name: '名前',
    size: 'サイズ（バイト）',
    bytes: '{count} バイト',
    link: 'ダウンロード',
    linkfor: '{name} をダウンロード',
    all: 'すべてダウンロード（{name}）',
    written: '{count} 個のファイルを書き出しました。',
    one: '1 個のファイルを書き出しました。',
    none: '書き出したファイルはありません。',
    status: 'tarvisk は終了ステータス {status} で終わりました。',
    why: '下の d88info の表示に、各ディスクの内容とファイルが足りない理由があります。',
    info: 'イメージの中身（d88info）',
    failed: '処理が予期せず止まりました: {message}',
    stop: '中止',
    stopped: '中止しました。',
    cutoff: 'd88info の表示は {total} バイトあります。ここでは最初の {kept} バイトだけを表示しています。すべてはコンピューターで d88info を実行すると見られます。',
  },
};

const language = (navigator.languages && navigator.languages[0] || navigator.language || 'en')
  .toLowerCase().startsWith('ja') ? 'ja' : 'en';

function Text(key, values) {
  const text = kTexts[language][key];
  if (text === undefined) return '';
  return text.replace(/\{(\w+)\}/g, (_, name) => String(values[name]));
}

function Element(tag, attributes, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) element.setAttribute(name, value);
  for (const child of children) element.append(child);
  return element;
}

// Natural name order: runs of digits compare as numbers ("2" before "10"), the
// rest without regard to case; names equal that way fall back to plain order, so
// that the order never depends on the order given.
function NaturalCompare(a, b) {
  const parts = (name) => name.match(/\d+|\D+/g) || [];
  const left = parts(a);
  const right = parts(b);
  for (let i = 0; i < left.length && i < right.length; ++i) {
    const x = left[i];
    const y = right[i];
    const digits = /^\d/.test(x) && /^\d/.test(y);
    if (digits) {
      const p = x.replace(/^0+(?=\d)/, '');
      const q = y.replace(/^0+(?=\d)/, '');
      if (p.length !== q.length) return p.length - q.length;
      if (p !== q) return p < q ? -1 : 1;
    } else {
      const p = x.toLowerCase();
      const q = y.toLowerCase();
      if (p !== q) return p < q ? -1 : 1;
    }
  }
  if (left.length !== right.length) return left.length - right.length;
  return a < b ? -1 : a > b ? 1 : 0;
}

function ZipName(name) {
  return (name.replace(/\.[^.]*$/, '') || name) + '.zip';
}

function Bytes(count) {
  return count.toLocaleString(language);
}

const shiftjis = new TextDecoder('shift_jis');
const utf8 = new TextDecoder('utf-8');

// What a person reading English makes of tarvisk's Japanese lines.
function Gloss(text) {
  if (language !== 'en') return '';
  const disk = /^Disk ([12])を認識しました\.$/.exec(text);
  if (disk) return Text('gloss' + disk[1], {});
  if (text === 'ファイルをオープンできません.') return Text('glossopen', {});
  return '';
}

function MessageLine(line) {
  const text = shiftjis.decode(line.bytes).replace(/\r?\n$/, '');
  const item = Element('li', { class: line.stream ? 'error' : 'out' }, Element('span', {}, text));
  const gloss = Gloss(text);
  if (gloss) item.append(' ', Element('span', { class: 'gloss', lang: 'en' }, '(' + gloss + ')'));
  return item;
}

// One result section per job, from the moment it is given until it is done:
// tarvisk's part first, then d88info's view.
class Job {
  constructor(id, files) {
    this.id = id;
    this.files = files;
    this.name = files.map((file) => file.name).join(' + ');
    const heading = Element('h2', { id: 'job-' + id }, this.name);
    this.section = Element('section', { class: 'job', 'aria-labelledby': 'job-' + id, tabindex: '-1' },
      heading);
    if (files.length > 1) {
      this.section.append(Element('p', {}, Text('set', { count: files.length })),
        Element('ol', { class: 'order' }, ...files.map((file) =>
          Element('li', {}, file.name + ' (' + Text('bytes', { count: Bytes(file.size) }) + ')'))));
    }
    this.phase = Element('span', {}, Text('phasewait', {}));
    this.bar = Element('progress', { max: '1', 'aria-labelledby': 'job-' + id });
    this.stop = Element('button', { type: 'button', class: 'stop' }, Text('stop', {}));
    this.stop.addEventListener('click', () => Stop(this));
    this.progress = Element('p', { class: 'progress' }, this.phase, ' ', this.bar, ' ', this.stop);
    this.messages = Element('ol', { class: 'messages', tabindex: '0', 'aria-label': Text('messages', {}) });
    this.tail = Element('div', {}, this.progress);
    this.section.append(Element('h3', {}, Text('messages', {})), this.messages, this.tail);
    this.cut = false;
    document.getElementById('results').prepend(this.section);
  }

  Line(line) {
    this.messages.append(MessageLine(line));
  }

  Progress(phase, fraction) {
    this.phase.textContent = Text('phase' + phase, {});
    this.bar.value = fraction;
  }

  // tarvisk's part: its messages, its files, a zip of them all.
  Cut(result) {
    this.cut = true;
    // The lines as they came were shown already; the full list is the record.
    this.messages.replaceChildren(...result.cut.lines.map(MessageLine));
    if (!result.cut.lines.length) this.messages.append(Element('li', { class: 'none' }, Text('nomessages', {})));
    const count = result.files.length;
    const summary = Element('p', { class: 'summary' },
      count === 0 ? Text('none', {}) : count === 1 ? Text('one', {}) : Text('written', { count }));
    if (result.cut.status !== 0) summary.append(' ', Text('status', { status: result.cut.status }));
    summary.append(' ', Text('why', {}));
    const part = [Element('h3', {}, Text('files', {})), summary];
    if (count) {
      const links = [];
      const rows = result.files.map((file) => {
        const link = Element('a', { download: file.name, class: 'file',
          'aria-label': Text('linkfor', { name: file.name }) }, Text('link', {}));
        links.push([link, file.blob]);
        return Element('tr', {}, Element('td', { class: 'name' }, file.name),
          Element('td', { class: 'size' }, Bytes(file.size)), Element('td', {}, link));
      });
      part.push(Element('div', { class: 'scroll', tabindex: '0', 'aria-label': Text('files', {}) },
        Element('table', { class: 'files' },
          Element('thead', {}, Element('tr', {}, Element('th', { scope: 'col' }, Text('name', {})),
            Element('th', { scope: 'col' }, Text('size', {})), Element('td', {}))),
          Element('tbody', {}, ...rows))));
      const zipname = ZipName(this.files[0].name);
      const all = Element('a', { download: zipname, class: 'all' }, Text('all', { name: zipname }));
      links.unshift([all, result.zip]);
      part.push(Element('p', {}, all));
      Link(links);
    }
    part.push(Element('h3', {}, Text('info', {})));
    this.tail.before(...part);
    this.Progress('info', 0);
  }

  // d88info's view, as it printed it (up to the worker's limit).
  Info(result) {
    this.progress.remove();
    const info = result.info;
    const text = info.lines.map((line) => utf8.decode(line.bytes)).join('');
    if (info.total > info.kept) {
      this.tail.append(Element('p', { class: 'cutoff' },
        Text('cutoff', { total: Bytes(info.total), kept: Bytes(info.kept) })));
    }
    this.tail.append(Element('pre', { class: 'info', tabindex: '0', 'aria-label': Text('info', {}) }, text));
    this.section.classList.add('done');
    Status(Text('done', { name: this.name }));
  }

  // A run that stopped half-way, on its own or by the Stop button: whatever
  // tarvisk finished stays.
  Failed(text) {
    this.progress.remove();
    if (!this.cut) this.messages.after(Element('p', { class: 'failed', role: 'alert' }, text));
    else this.tail.append(Element('p', { class: 'failed', role: 'alert' }, text));
    this.section.classList.add('done');
    if (this === running) Status(text);
  }
}

// Each link gets its address a few dozen at a time: an address costs the page's
// thread a fraction of a millisecond, and a large image gives hundreds of files.
async function Link(links) {
  for (let i = 0; i < links.length; ++i) {
    if (i && i % 50 === 0) await new Promise((resolve) => setTimeout(resolve));
    links[i][0].href = URL.createObjectURL(links[i][1]);
  }
}

function Status(text) {
  document.getElementById('status').textContent = text;
}

// The worker is made from its inline source: a page opened from disk may load no
// script file, and a Blob's URL is of the page itself.
let worker = null;
let workerurl = null;

function StartWorker() {
  const source = document.getElementById('worker-source').textContent;
  workerurl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  worker = new Worker(workerurl);
  worker.onmessage = (event) => Receive(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    Receive({ type: 'failed', id: null, message: event.message || 'worker error' });
  };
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
  worker.postMessage({ id: running.id, files: running.files });
  running.Progress('cut', 0);
  Status(Text('working', { name: running.name }));
}

function End(job, text) {
  pending.delete(job.id);
  job.Failed(text);
  if (job !== running) return;
  running = null;
  StopWorker();
}

function Stop(job) {
  if (!pending.has(job.id)) return;
  End(job, Text('stopped', {}));
  Next();
}

function Receive(message) {
  const job = running && message.id === running.id ? running : null;
  if (message.type === 'line' && job) job.Line(message.line);
  else if (message.type === 'progress' && job) job.Progress(message.phase, message.fraction);
  else if (message.type === 'cut' && job) job.Cut(message);
  else if (message.type === 'info' && job) {
    pending.delete(job.id);
    running = null;
    job.Info(message);
  } else if (message.type === 'failed') {
    const text = Text('failed', { message: message.message });
    if (job) {
      End(job, text);
    } else if (message.id === null) {
      // The worker could not start: no job can run.
      for (const each of [...pending.values()]) End(each, text);
      running = null;
      StopWorker();
    }
  }
  Next();
}

function Take(list) {
  const files = Array.from(list || []).sort((a, b) => NaturalCompare(a.name, b.name));
  if (!files.length) return;
  const job = new Job(++jobs, files);
  pending.set(job.id, job);
  Next();
}

function Start() {
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll('[data-text]'))
    element.textContent = Text(element.dataset.text, {});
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
    Take(event.dataTransfer && event.dataTransfer.files);
  });
}

Start();
