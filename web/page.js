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
    dropHint: 'Drop a .d88 file anywhere on this page, or choose it with the button below. Several files given together are cut as one set, image by image in natural name order (Disk 1 before Disk 2, 2 before 10), with the music files numbered across them.',
    chooseTitle: 'Choose an image',
    chooseHint: 'Choose a .d88 file with the button below. Several files chosen together are cut as one set, image by image in natural name order (Disk 1 before Disk 2, 2 before 10), with the music files numbered across them.',
    choose: 'Image files: ',
    footer: 'The same code as the tarvisk and d88info programs, compiled to WebAssembly.',
    licenses: 'Licenses of the parts this page holds',
    licensesIntro: 'Beside tarvisk’s own code, this page holds these parts, each under its license:',
    set: 'These {count} files were cut as one set, image by image, in this order:',
    bytes: '{count} bytes',
    phasewait: 'Waiting for the image before it…',
    phasecut: 'Cutting the files…',
    phasefacts: 'Examining the image…',
    phaseinfo: 'Writing d88info’s view…',
    stop: 'Stop',
    ready: '{count} files are ready.',
    readyone: '1 file is ready.',
    partial: '{count} of {total} files are ready. The image is damaged: these could not be read whole, and are not offered:',
    broken: 'Nothing could be cut: the image is damaged, and none of the {total} files of its disks can be read whole:',
    noset: 'Nothing to cut: this image holds no disk of the set.',
    nosetwhy: 'Disk 1 and Disk 2 of the set are told by one sector on track 0, and its {count} disks are neither. It may hold formatted, empty disks, or another program’s disks.',
    nosetwhyone: 'Disk 1 and Disk 2 of the set are told by one sector on track 0, and its one disk is neither. It may be a formatted, empty disk, or another program’s disk.',
    notd88: 'This file is not a D88 image.',
    notd88like: 'This file is not a D88 image: it looks like {what}.',
    notd88next: 'Choose the .d88 image itself; an archive has to be unpacked first.',
    empty: 'This file is empty: it holds no byte, so no disk.',
    emptynext: 'It may not have been copied or downloaded whole. Choose the image again.',
    short: 'This file is too short to be a D88 image: it holds {size} bytes, and one disk’s header alone takes 688.',
    shortnext: 'It is no disk image, or only the start of one. Choose the .d88 image itself.',
    unreadable: 'The file could not be read.',
    unreadablenext: 'It may have been moved, renamed or changed since it was chosen. Choose it again.',
    unused: 'Every file of disk {index} ({kind}) holds one byte repeated: the disk looks unused (formatted, never written).',
    status: 'tarvisk ended with status {status}.',
    nofacts: 'd88info could not describe the image here; its view below may say more.',
    trackabsent: '{file} ({kind}): track {track} is missing',
    notfound: '{file} ({kind}): sector {sector} is not on track {track}',
    cutshort: '{file} ({kind}): sector {sector} on track {track} is cut short, {delivered} of {wanted} bytes',
    headerlost: 'disk {index}: its header cannot be read',
    why: 'd88info’s view below says more about each disk.',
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
    gloss1: 'Disk 1 recognised.',
    gloss2: 'Disk 2 recognised.',
    glossopen: 'The file cannot be opened.',
  },
  ja: {
    intro: 'D88 フロッピーディスクイメージから、|2枚組の|ディスクの|ドライバ・|データファイル・|音楽ファイルを| tarvisk プログラムと|まったく|同じように|切り出し、|イメージの|中身と、|ファイルが|足りない|理由を|示します。',
    private: '何も|アップロード|されません。|イメージは|このコンピューターの|中だけで|読み込まれ、|このページは|オフラインでも|動きます。',
    dropTitle: 'イメージを|選ぶか|ドロップ',
    dropHint: 'このページの|どこかに| .d88 ファイルを|ドロップするか、|下の|ボタンで|選んでください。|一度に|渡した|複数の|ファイルは、|名前の|自然順（Disk 1 の|次に Disk 2、|2 の|次に 10）に|1つずつ、|1組の|セットとして|切り出し、|音楽ファイルの|番号を|通して|付けます。',
    chooseTitle: 'イメージを|選ぶ',
    chooseHint: '下の|ボタンで| .d88 ファイルを|選んでください。|一度に|選んだ|複数の|ファイルは、|名前の|自然順（Disk 1 の|次に Disk 2、|2 の|次に 10）に|1つずつ、|1組の|セットとして|切り出し、|音楽ファイルの|番号を|通して|付けます。',
    choose: 'イメージファイル: ',
    footer: 'tarvisk と d88info の|プログラムと|同じ|コードを| WebAssembly に|したものです。',
    licenses: 'このページに|含まれる|部品の|ライセンス',
    licensesIntro: 'このページには| tarvisk 自身の|コードの|ほかに、|次の|部品が|それぞれの|ライセンスで|含まれています:',
    set: 'この {count} 個の|ファイルを、|次の|順に|1つずつ、|1組の|セットとして|切り出しました:',
    bytes: '{count} バイト',
    phasewait: '前の|イメージの|処理を|待っています…',
    phasecut: 'ファイルを|切り出しています…',
    phasefacts: 'イメージを|調べています…',
    phaseinfo: 'd88info の|表示を|作っています…',
    stop: '中止',
    ready: '{count} 個の|ファイルが|できました。',
    readyone: '1 個の|ファイルが|できました。',
    partial: '{total} 個の|うち {count} 個の|ファイルが|できました。|イメージが|壊れていて、|次の|ファイルは|最後まで|読めないため|出力していません:',
    broken: '何も|切り出せませんでした。|イメージが|壊れていて、|ディスクの {total} 個の|ファイルの|どれも|最後まで|読めません:',
    noset: '切り出すものは|ありません。|このイメージには|セットの|ディスクが|ありません。',
    nosetwhy: 'Disk 1 か Disk 2 かは|各ディスクの|トラック 0 の|1つの|セクタで|見分けますが、|{count} 枚の|ディスクの|どれも|そのどちらでも|ありません。|フォーマットしただけの|空の|ディスクか、|別の|プログラムの|ディスクかも|しれません。',
    nosetwhyone: 'Disk 1 か Disk 2 かは|トラック 0 の|1つの|セクタで|見分けますが、|この|ディスクは|そのどちらでも|ありません。|フォーマットしただけの|空の|ディスクか、|別の|プログラムの|ディスクかも|しれません。',
    notd88: 'このファイルは| D88 イメージでは|ありません。',
    notd88like: 'このファイルは| D88 イメージでは|ありません。|{what}の|ようです。',
    notd88next: '.d88 イメージ|そのものを|選んでください。|アーカイブは|先に|展開してください。',
    empty: 'このファイルは|空です。|1 バイトも|なく、|ディスクは|ありません。',
    emptynext: 'コピーや|ダウンロードが|途中で|終わったのかも|しれません。|イメージを|選び直してください。',
    short: 'このファイルは| D88 イメージに|しては|短すぎます。|{size} バイトしか|なく、|ディスクの|ヘッダーだけで|688 バイト|あります。',
    shortnext: 'ディスクイメージでは|ないか、|その|最初の|部分だけです。| .d88 イメージ|そのものを|選んでください。',
    unreadable: 'ファイルを|読めませんでした。',
    unreadablenext: '選んだ|後で|移動・|名前の|変更・|書き換えが|あったのかも|しれません。|選び直してください。',
    unused: 'ディスク {index}（{kind}）の|どの|ファイルも|同じ|1 バイトの|繰り返しです。|フォーマットだけして|使っていない|ディスクのようです。',
    status: 'tarvisk は|終了ステータス {status} で|終わりました。',
    nofacts: 'd88info は|ここでは|イメージを|調べられませんでした。|下の|表示に|詳しいことが|あるかもしれません。',
    trackabsent: '{file}（{kind}）: トラック {track} が|ありません',
    notfound: '{file}（{kind}）: セクタ {sector} が|トラック {track} に|ありません',
    cutshort: '{file}（{kind}）: トラック {track} の|セクタ {sector} が|途中で|切れています（{wanted} バイトの|うち {delivered} バイト）',
    headerlost: 'ディスク {index}: ヘッダーを|読めません',
    why: '各ディスクの|詳しいことは|下の| d88info の|表示に|あります。',
    saveall: 'すべて|保存（{name}）',
    save: '保存',
    savefor: '{name} を保存',
    name: '名前',
    size: 'サイズ（バイト）',
    messages: 'tarvisk の|メッセージ',
    nomessages: '（なし）',
    info: 'イメージの|中身（d88info の|表示、|英語）',
    cutoff: 'd88info の|表示は {total} バイト|あります。|ここでは|最初の {kept} バイトだけを|表示しています。|すべては|コンピューターで| d88info を|実行すると|見られます。',
    failed: '処理が|予期せず|止まりました: {message}',
    stopped: '中止しました。',
    stoppedcut: '切り出しの|途中で|中止しました。|ファイルは|出力していません。|イメージを|選び直すと、|もう一度|切り出します。',
    zip: 'ZIP アーカイブ',
    lzh: 'LZH アーカイブ',
    text: 'テキスト',
    raw: 'D88 の|ヘッダーの|ない {kind} の|セクタイメージ（{size} バイト）',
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

// The names the images have for the programs: each file's own, made unique
// where files from different folders share one.
function ImageNames(files) {
  const taken = new Set();
  return files.map((file) => {
    let name = file.name;
    for (let k = 2; taken.has(name); ++k) name = file.name + ' (' + k + ')';
    taken.add(name);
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

// What a person reading English makes of tarvisk's Japanese lines.
function Gloss(text) {
  if (language !== 'en') return '';
  const disk = /^Disk ([12])を認識しました\.$/.exec(text);
  if (disk) return Text('gloss' + disk[1]);
  if (text === 'ファイルをオープンできません.') return Text('glossopen');
  return '';
}

// tarvisk's messages are Shift_JIS; the line that names an image among several
// holds the name as given, in UTF-8, under the folder the worker puts images in.
function MessageText(bytes) {
  const heading = /^image \d+ of \d+: /.exec(utf8.decode(bytes.subarray(0, 40)));
  if (!heading) return shiftjis.decode(bytes);
  return heading[0] + utf8.decode(bytes).slice(heading[0].length).replace(/^\/image\//, '');
}

function MessageLine(line) {
  const text = MessageText(line.bytes).replace(/\r?\n$/, '');
  const item = Element('li', { class: line.stream ? 'error' : 'out' }, Element('span', {}, text));
  const gloss = Gloss(text);
  if (gloss) item.append(' ', Element('span', { class: 'gloss', lang: 'en' }, '(' + gloss + ')'));
  return item;
}

// What d88info's JSON says a file that is no image looks like, in the page's
// language where the page knows the phrase.
function LooksLike(what) {
  if (language === 'en') return what;
  const raw = /^a raw (\S+) sector image \(([\d,]+) bytes/.exec(what);
  if (raw) return Text('raw', { kind: raw[1], size: raw[2] });
  const known = { 'a ZIP archive': 'zip', 'an LZH archive': 'lzh', text: 'text' }[what];
  return known ? Text(known) : what;
}

function SectorText(sector) {
  return [sector.c, sector.h, sector.r, sector.n].join('/');
}

// Why a file of a recognised disk is not cut, from d88info's fields.
function Reason(file, kind) {
  const values = { file: file.name, kind, track: file.track };
  if (file.sector) Object.assign(values, { sector: SectorText(file.sector), track: file.sector.track });
  if (file.status === 'track_absent') return Words('trackabsent', values);
  if (file.status === 'not_found') return Words('notfound', values);
  if (file.status === 'short')
    return Words('cutshort', Object.assign(values, { delivered: Bytes(file.delivered), wanted: Bytes(file.wanted) }));
  return [file.name + ' (' + kind + '): ' + file.status];
}

// What became of a run, as the result's first line and what follows it: from
// tarvisk's status and files and d88info's fields of each image, never from the
// words either program printed.
function Outcome(cut, files, facts, sizes) {
  const headline = [];
  const details = [];
  const list = [];
  let total = 0;
  let recognised = 0;
  let disks = 0;
  for (const [k, image] of (facts ? facts.images : []).entries()) {
    if (image.error !== undefined) {
      details.push(Words('unreadablenext'));
      if (!headline.length) headline.push(...Words('unreadable'));
      continue;
    }
    if (!image.d88) {
      if (!headline.length)
        headline.push(...Words(image.looks_like ? 'notd88like' : 'notd88', { what: LooksLike(image.looks_like || '') }));
      details.push(Words('notd88next'));
      continue;
    }
    if (!image.disks.length) {
      const size = image.size !== undefined ? image.size : sizes[k];
      if (!headline.length) headline.push(...Words(size === 0 ? 'empty' : 'short', { size: Bytes(size) }));
      details.push(Words(size === 0 ? 'emptynext' : 'shortnext'));
      continue;
    }
    for (const disk of image.disks) {
      ++disks;
      if (!disk.readable) {
        list.push(Words('headerlost', { index: disk.index }));
        continue;
      }
      if (!disk.kind) continue;
      ++recognised;
      for (const file of disk.files) {
        ++total;
        if (file.status !== 'ok') list.push(Reason(file, disk.kind));
      }
      if (disk.likely_unused) details.push(Words('unused', { index: disk.index, kind: disk.kind }));
    }
  }
  const count = files.length;
  if (headline.length) {
    // The image itself is the answer: no D88, empty, too short, unreadable.
  } else if (!facts) {
    headline.push(...(count === 1 ? Words('readyone') : count ? Words('ready', { count }) : []));
    details.push(Words('nofacts'));
  } else if (disks && !recognised) {
    headline.push(...Words('noset'));
    details.push(Words(disks === 1 ? 'nosetwhyone' : 'nosetwhy', { count: disks }));
  } else if (list.length && count) {
    headline.push(...Words('partial', { count, total }));
  } else if (list.length) {
    headline.push(...Words('broken', { total }));
  } else {
    headline.push(...(count === 1 ? Words('readyone') : Words('ready', { count })));
  }
  // A failed write, or an open that failed where d88info could still read.
  if (cut.status !== 0 && !(facts && facts.images.some((image) => image.error !== undefined)))
    details.push(Words('status', { status: cut.status }));
  if (list.length || (disks && !recognised)) details.push(Words('why'));
  return { headline, list, details, success: cut.status === 0 && count > 0 && !list.length };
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
    // Several files are one set, each an image of its own, in natural name order;
    // the programs read each File as they need it, and copy none whole.
    this.images = files;
    this.imagenames = ImageNames(files);
    const heading = Element('h2', { id: 'job-' + id }, this.name);
    this.section = Element('section', { class: 'job', 'aria-labelledby': 'job-' + id }, heading);
    if (files.length > 1) {
      this.section.append(Element('p', {}, Words('set', { count: files.length })),
        Element('ol', { class: 'order' }, ...files.map((file) =>
          Element('li', {}, file.name + ' (' + Text('bytes', { count: Bytes(file.size) }) + ')'))));
    }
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
    this.facts = undefined;
    document.getElementById('results').prepend(this.section);
  }

  Message() {
    const newest = this.files.reduce((time, file) => Math.max(time, file.lastModified || 0), 0);
    return {
      type: 'job', id: this.id, time: newest,
      images: this.images.map((image, k) => ({ name: this.imagenames[k], size: image.size })),
    };
  }

  Line(line) {
    this.messages.append(MessageLine(line));
  }

  Progress(phase, fraction) {
    this.phase.replaceChildren(...Words('phase' + phase));
    if (fraction === undefined) this.bar.removeAttribute('value');
    else this.bar.value = fraction;
  }

  // tarvisk's part: its messages, its files, a zip of them all; shown once
  // d88info's fields say what became of the image.
  Cut(message) {
    this.cut = message;
    // The lines as they came were shown already; the full list is the record.
    this.messages.replaceChildren(...message.cut.lines.map(MessageLine));
    if (!message.cut.lines.length) this.messages.append(Element('li', { class: 'none' }, Text('nomessages')));
    this.Progress('facts', 0);
  }

  Facts(message) {
    let facts = null;
    try {
      if (message.facts.total === message.facts.kept)
        facts = JSON.parse(message.facts.lines.map((line) => utf8.decode(line.bytes)).join(''));
    } catch (error) {
      facts = null;
    }
    this.Show(facts);
    this.Progress('info', 0);
  }

  Show(facts) {
    const cut = this.cut;
    const outcome = Outcome(cut.cut, cut.files, facts, this.images.map((image) => image.size));
    this.headline = Element('p', { class: 'headline', tabindex: '-1' }, outcome.headline);
    if (!outcome.success) this.headline.classList.add('trouble');
    const part = [this.headline];
    if (outcome.list.length)
      part.push(Element('ul', { class: 'missing' }, ...outcome.list.map((words) => Element('li', {}, words))));
    for (const words of outcome.details) part.push(Element('p', {}, words));
    if (cut.files.length) {
      const links = [];
      const zipname = ZipName(this.files[0].name);
      const all = Element('a', { download: zipname, class: 'all' }, Words('saveall', { name: zipname }));
      links.push([all, cut.zip]);
      part.push(Element('p', { class: 'save' }, all));
      const rows = cut.files.map((file) => {
        const link = Element('a', { download: file.name, class: 'file',
          'aria-label': Text('savefor', { name: file.name }) }, Text('save'));
        links.push([link, file.blob]);
        return Element('tr', {}, Element('td', { class: 'name' }, file.name),
          Element('td', { class: 'size' }, Bytes(file.size)), Element('td', {}, link));
      });
      part.push(Element('table', { class: 'files' },
        Element('thead', {}, Element('tr', {}, Element('th', { scope: 'col' }, Text('name')),
          Element('th', { scope: 'col', class: 'size' }, Words('size')), Element('td', {}))),
        Element('tbody', {}, ...rows)));
      Link(links);
    }
    this.result.replaceChildren(...part);
    this.headline.focus();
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
    view.push(Element('pre', { class: 'info', lang: 'en' }, ...(text.match(/[^\n]*\n|[^\n]+$/g) || []).map(Hanging)));
    this.view.replaceChildren(...view);
    this.section.classList.add('done');
  }

  // A run that stopped half-way, on its own or by the Stop button: whatever
  // tarvisk finished stays.
  Failed(words) {
    this.progress.remove();
    if (!this.messages.children.length) this.messages.append(Element('li', { class: 'none' }, Text('nomessages')));
    const failed = Element('p', { class: 'failed', role: 'alert', tabindex: '-1' }, words);
    if (!this.cut) this.result.replaceChildren(failed);
    else if (this.headline) this.view.append(failed);
    else {
      this.Show(null);
      this.view.append(failed);
    }
    this.section.classList.add('done');
    if (!this.headline) failed.focus();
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

// A block of an image the worker's run needs, read here: in WebKit only the
// page's thread may read a File of a page opened from disk. The answer goes to
// the worker that asked, unless it has been replaced since.
function ReadBlock(from, job, message) {
  const image = job.images[message.image];
  const start = message.index * message.size;
  const answer = (bytes) => {
    if (worker !== from) return;
    from.postMessage({ type: 'block', image: message.image, index: message.index, bytes },
      bytes ? [bytes] : []);
  };
  image.slice(start, start + message.size).arrayBuffer().then(answer, () => answer(null));
}

function Receive(from, message) {
  if (from !== worker) return;
  const job = running && message.id === running.id ? running : null;
  if (message.type === 'read' && job) ReadBlock(from, job, message);
  else if (message.type === 'line' && job) job.Line(message.line);
  else if (message.type === 'progress' && job) job.Progress(message.phase, message.fraction);
  else if (message.type === 'cut' && job) job.Cut(message);
  else if (message.type === 'facts' && job) job.Facts(message);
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

function Take(list) {
  const files = Array.from(list || []).sort((a, b) => NaturalCompare(a.name, b.name));
  if (!files.length) return;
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
    Take(event.dataTransfer && event.dataTransfer.files);
  });
}

Start();
