// node assemble.js --source DIR --module MODULE.js --zip ZIP.js --zip-license LICENSE
//                  --version V --out PAGE.html [--license "TITLE=FILE"]...
// Writes the page as one file: page.html with its style, its script and the
// worker's script put inline. The worker's script is the zip writer (with its
// license), the programs' module, their WebAssembly in base64 (beside MODULE.js,
// as MODULE.wasm) and worker.js. Each --license is the text of a part the page
// holds, shown at its foot under its title, in the order given. Nothing in it
// depends on the time or the folder it is built in, so two builds give the same
// bytes.
'use strict';
const fs = require('fs');
const path = require('path');

function Arguments(argv) {
  const options = { license: [] };
  for (let i = 0; i + 1 < argv.length; i += 2) {
    if (!argv[i].startsWith('--')) Fail('unexpected argument ' + argv[i]);
    const name = argv[i].slice(2);
    if (name === 'license') options.license.push(argv[i + 1]);
    else options[name] = argv[i + 1];
  }
  for (const name of ['source', 'module', 'zip', 'zip-license', 'version', 'out'])
    if (options[name] === undefined) Fail('--' + name + ' is missing');
  return options;
}

function Fail(message) {
  process.stderr.write('assemble.js: ' + message + '\n');
  process.exit(1);
}

function Read(file) {
  return fs.readFileSync(file, 'utf8');
}

// Text inside a <script> element ends at the first "</script"; "<!--" there
// changes how the parser reads what follows. Neither may occur in what is inlined.
function Inlinable(name, text) {
  if (/<\/script|<!--|<script/i.test(text)) Fail(name + ' holds text that would end its <script> element');
  return text;
}

// Every marker once, replaced as plain text (no replacement patterns).
function Fill(template, values) {
  let page = template;
  for (const [marker, value] of Object.entries(values)) {
    const parts = page.split(marker);
    if (parts.length !== 2) Fail('the template must hold ' + marker + ' once');
    page = parts[0] + value + parts[1];
  }
  return page;
}

const options = Arguments(process.argv.slice(2));
const source = (name) => path.join(options.source, name);
const wasm = fs.readFileSync(options.module.replace(/\.js$/, '.wasm'));
const license = Read(options['zip-license']).trim().replace(/\*\//g, '* /');

const worker = [
  '/*! fflate, the zip writer: ' + license + ' */',
  Inlinable('the zip writer', Read(options.zip)),
  Inlinable('the module', Read(options.module)),
  'const tarviskWasm = "' + wasm.toString('base64') + '";',
  Inlinable('worker.js', Read(source('worker.js'))),
].join('\n');

function Escape(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

const licenses = options.license.map((given) => {
  const split = given.indexOf('=');
  if (split <= 0) Fail('--license wants TITLE=FILE: ' + given);
  return '    <details class="license"><summary>' + Escape(given.slice(0, split)) + '</summary>\n' +
    '<pre>' + Escape(Read(given.slice(split + 1)).trim()) + '</pre></details>';
}).join('\n');

const page = Fill(Read(source('page.html')), {
  '@@STYLE@@': Read(source('page.css')).trim(),
  '@@VERSION@@': options.version,
  '@@WORKER_SCRIPT@@': worker,
  '@@LICENSES@@': licenses,
  '@@PAGE_SCRIPT@@': Inlinable('page.js', Read(source('page.js'))).trim(),
});
fs.writeFileSync(options.out, page);
