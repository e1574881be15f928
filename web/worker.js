// The worker: runs tarvisk and d88info over an image, one job at a time, so that
// the page stays responsive however long a run takes. Before this script come the
// zip writer (fflate), the programs' module (TarviskModule) and their WebAssembly
// in base64 (tarviskWasm), all inlined into the page at build time.
//
// Where the engine lets a worker read the Files it is sent (Chromium, Firefox),
// the worker reads the blocks the programs need itself, synchronously, with no
// round trip. In WebKit a worker made from a Blob's URL in a page opened from
// disk cannot: there the page reads the blocks and sends them here (see
// imagereads.js). Each job tries the direct read first and says which it uses.
'use strict';

// What a run writes to its two streams, as bytes (tarvisk's messages are
// Shift_JIS, d88info's text UTF-8; the page decodes them), in lines kept in the
// order written across both streams: tarvisk flushes its progress before it
// writes an error, so that is the order a console shows. Past `limit` bytes the
// rest is only counted: a view of many megabytes helps nobody in a page.
class Capture {
  constructor(limit, onLine) {
    this.limit = limit;
    this.onLine = onLine;
    this.lines = [];
    this.pending = [[], []];
    this.kept = 0;
    this.total = 0;
  }
  Write(stream, bytes) {
    this.total += bytes.length;
    const room = Math.max(0, Math.min(bytes.length, this.limit - this.kept));
    this.kept += room;
    let start = 0;
    for (let end = bytes.indexOf(10); end !== -1 && end < room; end = bytes.indexOf(10, start)) {
      this.pending[stream].push(bytes.slice(start, end + 1));
      this.EndLine(stream);
      start = end + 1;
    }
    if (start < room) this.pending[stream].push(bytes.slice(start, room));
  }
  EndLine(stream) {
    const parts = this.pending[stream];
    const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    this.pending[stream] = [];
    const line = { stream, bytes };
    this.lines.push(line);
    if (this.onLine) this.onLine(line);
  }
  // A last line without its line end, and how much was left out.
  Finish() {
    for (const stream of [0, 1]) if (this.pending[stream].length) this.EndLine(stream);
    return { lines: this.lines, total: this.total, kept: this.kept };
  }
}

let capture = null;

// A run tells the page how it goes at most this often (milliseconds): enough for
// a person to follow, few enough messages for the page's thread.
const kTellEvery = 100;

// tarvisk's lines as it writes them, sent on to the page at most every
// kTellEvery: a cut of hundreds of files writes hundreds of lines, and a message
// for each kept the page's thread busy while the cut went on. Those still
// waiting at the end come with the cut's record.
class Lines {
  constructor(id) {
    this.id = id;
    this.waiting = [];
    this.sent = 0;
  }
  Add(line) {
    this.waiting.push(line);
    const now = Date.now();
    if (now - this.sent < kTellEvery) return;
    this.sent = now;
    postMessage({ type: 'lines', id: this.id, lines: this.waiting });
    this.waiting = [];
  }
}

// How far into the image the run under way has read, for the page's progress bar.
let progress = null;

class Progress {
  constructor(id, phase) {
    this.id = id;
    this.phase = phase;
    this.farthest = 0;
    this.sent = 0;
  }
  // Sent at most every kTellEvery.
  Reached(position, size) {
    if (position <= this.farthest || size <= 0) return;
    this.farthest = position;
    const now = Date.now();
    if (now - this.sent < kTellEvery) return;
    this.sent = now;
    postMessage({ type: 'progress', id: this.id, phase: this.phase, fraction: position / size });
  }
}

// The image's bytes in blocks of 1 MiB, the last 128 used kept (128 MiB at
// most): an image of that size is read from its File once, though tarvisk reads
// what it cuts twice (to plan, then to cut) and d88info reads it again. The
// programs read a 64 KiB window or a 16-byte header at a time; each read of a
// File costs a browser a fixed part on top of its bytes (in Chromium a 1 MiB
// piece costs twice as much a byte as a 16 MiB one), so a read of a block
// answers many of theirs, and a read takes several blocks at once where it can
// (Count). A block that could not be read is kept as null: a read of it is a
// read error for the programs, as a failing disk is.
const kBlock = 1 << 20;
const kBlocksKept = 128;
const kAheadMost = 16;

// The kth block of a read of several: a view of its bytes, short or empty where
// the File ended; null where the read failed.
function Block(bytes, k) {
  if (!bytes) return null;
  return bytes.subarray(Math.min(bytes.length, k * kBlock), Math.min(bytes.length, (k + 1) * kBlock));
}

class Blocks {
  constructor() {
    this.Clear();
  }
  Clear() {
    this.kept = new Map();  // "image:index" to bytes or null, the least recently used first
    this.asked = new Map();  // "image:index" asked of the page, to what waits for it
    this.last = new Map();  // image to the last block its runs read
    this.ahead = new Map();  // image to how many blocks its last read took beyond those needed
    this.files = null;  // the job's Files, where this worker may read them itself
    this.read = 0;  // bytes read from the job's Files, for the tests
  }
  // Whether this worker can read the job's Files: a read of one byte of the
  // first of them tells.
  ReadDirectly(files) {
    const first = files.find((file) => file);
    if (!first || typeof FileReaderSync !== 'function') return false;
    try {
      new FileReaderSync().readAsArrayBuffer(first.slice(0, 1));
    } catch (error) {
      return false;
    }
    this.files = files;
    return true;
  }
  // `count` blocks from `index` on, read here and now in one read; null where
  // the File cannot be read.
  ReadNow(image, index, count) {
    let bytes = null;
    try {
      const file = this.files[image];
      bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(
        file.slice(index * kBlock, (index + count) * kBlock)));
    } catch (error) {
      bytes = null;
    }
    this.read += bytes ? bytes.length : 0;
    for (let k = 0; k < count; ++k) this.Keep(image + ':' + (index + k), Block(bytes, k));
  }
  // The blocks the page read for this worker: each kept where this job asked for
  // it, and given to what waits for it.
  Arrived(image, index, count, bytes) {
    this.read += bytes ? bytes.length : 0;
    for (let k = 0; k < count; ++k) {
      const key = image + ':' + (index + k);
      const waiting = this.asked.get(key);
      if (!waiting) continue;
      this.asked.delete(key);
      this.Keep(key, Block(bytes, k));
      for (const each of waiting) each();
    }
  }
  Keep(key, bytes) {
    this.kept.delete(key);
    this.kept.set(key, bytes);
    while (this.kept.size > kBlocksKept) this.kept.delete(this.kept.keys().next().value);
  }
  Get(image, index) {
    const key = image + ':' + index;
    const block = this.kept.get(key);
    if (block === undefined) return undefined;
    this.kept.delete(key);
    this.kept.set(key, block);
    return block;
  }
  // How many blocks to read from `first`, the first of those needed up to
  // `last`: never past the image's end nor into a block at hand or already
  // asked for. An image the kept blocks hold whole is read in the largest
  // pieces, as none of it is read twice; of a larger one, more the longer the
  // runs have read on.
  Count(image, size, first, last) {
    let ahead = 0;
    if (size <= kBlocksKept * kBlock) ahead = kAheadMost;
    else if (this.last.get(image) === first - 1)
      ahead = Math.min(kAheadMost, 2 * (this.ahead.get(image) || 1));
    this.ahead.set(image, ahead);
    let count = last - first + 1;
    for (let next = last + 1; count < last - first + 1 + ahead && next * kBlock < size; ++next, ++count) {
      const key = image + ':' + next;
      if (this.kept.has(key) || this.asked.has(key)) break;
    }
    this.last.set(image, first + count - 1);
    return count;
  }
  // Calls done once every block of the range is here; at once if they all are.
  Await(id, image, size, start, end, done) {
    const needed = [];
    for (let index = Math.floor(start / kBlock); index * kBlock < end; ++index)
      if (this.Get(image, index) === undefined) needed.push(index);
    if (!needed.length) return done();
    if (this.files) {
      const first = needed[0];
      this.ReadNow(image, first, this.Count(image, size, first, needed[needed.length - 1]));
      return done();
    }
    let left = needed.length;
    const arrived = () => {
      if (--left === 0) done();
    };
    // Those not yet asked for are asked for in one read.
    const unasked = needed.filter((index) => !this.asked.has(image + ':' + index));
    if (unasked.length) {
      const first = unasked[0];
      const count = this.Count(image, size, first, unasked[unasked.length - 1]);
      for (let k = 0; k < count; ++k) {
        const key = image + ':' + (first + k);
        if (!this.asked.has(key)) this.asked.set(key, []);
      }
      postMessage({ type: 'read', id, image, index: first, count,
        start: first * kBlock, end: (first + count) * kBlock });
    }
    for (const index of needed) this.asked.get(image + ':' + index).push(arrived);
  }
}
const blocks = new Blocks();

// The job under way, whose images the page reads for us.
let current = null;

function DecodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const ready = TarviskModule({
  wasmBinary: DecodeBase64(tarviskWasm),
  // A read of an image waits for its blocks; other files are in memory.
  awaitBlocks: (node, position, length, done) => {
    const image = node.contents && node.contents.image;
    if (image === undefined || !current) return done();
    const end = Math.min(node.size, position + length);
    if (position >= end) return done();
    blocks.Await(current.id, image, node.size, position, end, done);
  },
}).then((module) => {
  const FS = module.FS;
  // Standard output and standard error land in the capture of the run under
  // way, a buffer at a time.
  [1, 2].forEach((descriptor, stream) => {
    FS.getStream(descriptor).stream_ops = {
      write: (_, buffer, offset, length) => {
        if (capture) capture.Write(stream, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
        return length;
      },
    };
  });
  // An image's node holds its size and its number in the job, no File: its
  // reads come from the blocks, which are here by the time they are made.
  FS.filesystems.WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const size = stream.node.size;
    const end = Math.min(size, position + length);
    if (position >= end) return 0;
    const target = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, end - position);
    let at = position;
    while (at < end) {
      const index = Math.floor(at / kBlock);
      const block = blocks.Get(stream.node.contents.image, index);
      if (!block) throw new FS.ErrnoError(29);  // EIO: unreadable, or never sent
      const from = at - index * kBlock;
      const count = Math.min(block.length - from, end - at);
      if (count <= 0) break;  // the File is shorter than it was
      target.set(block.subarray(from, from + count), at - position);
      at += count;
    }
    if (progress) progress.Reached(at, size);
    return at - position;
  };
  FS.mkdir('/image');
  FS.mkdir('/runs');
  return module;
});

// Runs the program's call with its output captured; gives its status and output.
async function Capturing(limit, onLine, call) {
  capture = new Capture(limit, onLine);
  try {
    const status = await call();
    return Object.assign({ status }, capture.Finish());
  } finally {
    capture = null;
  }
}

// tarvisk writes some 20 bytes a file; a limit only guards the page.
const kCutLimit = 1 << 20;
// d88info's view of a large image with long tracks runs to hundreds of megabytes.
const kInfoLimit = 1 << 20;

// What tarvisk leaves in its folder is what it wrote, in the order written: each
// file is renamed into place once whole, and the in-memory file system lists a
// folder in the order names arrived.
function TakeFiles(FS, folder) {
  const files = [];
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = folder + '/' + name;
    files.push({ name, bytes: FS.readFile(path) });
    FS.unlink(path);
  }
  return files;
}

// A zip's entries carry a time, and the zip format counts time from 1980: each
// entry gets the image's, so one image gives one zip, byte for byte.
function ZipTime(milliseconds) {
  const time = new Date(milliseconds);
  return time.getFullYear() >= 1980 && time.getFullYear() <= 2099 ? time : new Date(1980, 0, 1);
}

let runs = 0;

// A list of paths as the programs' calls take it: each in UTF-8, ending with a
// NUL byte.
function PathList(paths) {
  const encoder = new TextEncoder();
  return Uint8Array.from(paths.flatMap((path) => [...encoder.encode(path), 0]));
}

// d88info's view, whose walk makes the plan, then the cut carried out on it: the
// cut with its plan, its files and the view are sent in that order. The images of
// a job are cut as one set, as tarvisk cuts several images; d88info tells of each.
// A folder among them is a folder for the programs too, and they say so.
async function Run(module, job) {
  const FS = module.FS;
  // An image given twice under one name is one file, put in place once.
  const placed = new Set();
  FS.mount(FS.filesystems.WORKERFS, {
    blobs: job.images.flatMap((image, index) => {
      if (placed.has(image.name)) return [];
      placed.add(image.name);
      return [image.folder
        ? { name: image.name + '/.folder', data: new Blob([]) }
        : { name: image.name, data: { size: image.size, image: index } }];
    }),
  }, '/image');
  const folder = '/runs/' + ++runs;
  FS.mkdir(folder);
  FS.chdir(folder);
  current = job;
  try {
    const names = job.images.map((image) => image.name);
    const direct = blocks.ReadDirectly(job.images.map((image) => image.file));
    postMessage({ type: 'reads', id: job.id, direct });
    // d88info's view first, from the images' folder, so that what it says of them
    // names them as the page does: its walk is the plan's, and the cut that
    // follows writes what it read, reading nothing again.
    FS.chdir('/image');
    progress = new Progress(job.id, 'cut');
    // Both programs speak the page's language.
    const language = job.language === 'ja' ? 'ja' : 'en';
    const info = await Capturing(kInfoLimit, null, () => module.ccall('ShowImages', 'number',
      ['number', 'array', 'string', 'string'], [names.length, PathList(names), folder, language],
      { async: true }));
    FS.chdir(folder);
    const lines = new Lines(job.id);
    const cut = await Capturing(kCutLimit, (line) => lines.Add(line),
      () => module.ccall('CutShown', 'number', ['string'], [language], { async: true }));
    const plan = JSON.parse(module.ccall('CutPlan', 'string', [], []));
    const files = TakeFiles(FS, folder);
    // Stored, not deflated: the zip is written and saved on this computer, and
    // deflating a large image's files took longer than the cut.
    const time = ZipTime(job.time);
    const zip = files.length ? fflate.zipSync(Object.fromEntries(
      files.map((file) => [file.name, [file.bytes, { mtime: time, level: 0 }]]))) : null;
    postMessage({
      type: 'cut', id: job.id, cut, plan,
      files: files.map((file) => ({ name: file.name, size: file.bytes.length })),
      zip: zip && new Blob([zip], { type: 'application/zip' }),
    });
    // The files' bytes follow the result with "Save all", as one Blob in the
    // order of the files: a Blob each cost Chromium half a millisecond, and a
    // large image gives hundreds of files. The page slices a file's own from it
    // when its link is shown or used.
    if (files.length) {
      postMessage({ type: 'files', id: job.id,
        blob: new Blob(files.map((file) => file.bytes), { type: 'application/octet-stream' }) });
    }
    postMessage({ type: 'info', id: job.id, info, read: blocks.read });
  } finally {
    current = null;
    progress = null;
    blocks.Clear();
    FS.chdir('/');
    // After a run that stopped half-way the folder may still hold files: the
    // worker is then replaced, so what is left matters no more.
    try {
      FS.rmdir(folder);
    } catch (error) {}
    FS.unmount('/image');
  }
}

// Jobs run one after another, each whole, in the order they came; blocks the
// page sends answer the job under way.
let queue = ready;
onmessage = (event) => {
  const message = event.data;
  if (message.type === 'blocks') {
    // Blocks read for a job that has ended are not this one's.
    if (current && message.id === current.id) {
      blocks.Arrived(message.image, message.index, message.count,
        message.bytes && new Uint8Array(message.bytes));
    }
    return;
  }
  queue = queue.then(async (module) => {
    try {
      await Run(module, message);
    } catch (error) {
      postMessage({ type: 'failed', id: message.id, message: String(error && error.message || error) });
    }
    return module;
  });
};
ready.catch((error) => {
  postMessage({ type: 'failed', id: null, message: String(error && error.message || error) });
});
