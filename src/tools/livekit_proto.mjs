// Writes the room signal schema as a .proto file, read from the message descriptors of the installed
// @livekit/protocol package (the one the page and the local media server speak), so that the host's
// protobuf code is generated from the same schema rather than a copy of it.
//
//   node livekit_proto.mjs <output.proto>
//
// Every message and enum reachable from SignalRequest and SignalResponse is written, nested as in the
// package; the file asks for the lite runtime.
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const require = createRequire(import.meta.url);
const protocol = require('@livekit/protocol');

const SCALARS = {
  1: 'double', 2: 'float', 3: 'int64', 4: 'uint64', 5: 'int32', 6: 'fixed64', 7: 'fixed32', 8: 'bool',
  9: 'string', 12: 'bytes', 13: 'uint32', 15: 'sfixed32', 16: 'sfixed64', 17: 'sint32', 18: 'sint64',
};

const messages = new Map(); // type name -> message type
const enums = new Map(); // type name -> enum type

function visitMessage(type) {
  if (messages.has(type.typeName)) return;
  messages.set(type.typeName, type);
  for (const field of type.fields.list()) visitField(field);
}

function visitField(field) {
  if (field.kind === 'message') visitMessage(field.T);
  else if (field.kind === 'enum') enums.set(field.T.typeName, field.T);
  else if (field.kind === 'map') {
    if (field.V.kind === 'message') visitMessage(field.V.T);
    else if (field.V.kind === 'enum') enums.set(field.V.T.typeName, field.V.T);
  }
}

visitMessage(protocol.SignalRequest);
visitMessage(protocol.SignalResponse);

const PACKAGE = 'livekit';
// A type nested in a message that no field uses (Encryption.Type) still needs that message as its scope.
for (const name of [...enums.keys(), ...messages.keys()]) {
  for (let scope = name.slice(0, name.lastIndexOf('.')); scope.includes('.'); scope = scope.slice(0, scope.lastIndexOf('.'))) {
    if (!messages.has(scope)) messages.set(scope, { typeName: scope, fields: { list: () => [] } });
  }
}
const names = [...messages.keys(), ...enums.keys()];
for (const name of names) {
  if (!name.startsWith(`${PACKAGE}.`)) throw new Error(`type outside the package ${PACKAGE}: ${name}`);
}

// Nesting: a type whose name extends a message's name by one part lives inside that message.
const parentOf = (name) => {
  const cut = name.lastIndexOf('.');
  const parent = name.slice(0, cut);
  return messages.has(parent) ? parent : null;
};
const children = new Map();
for (const name of names) {
  const parent = parentOf(name);
  if (!parent && name.split('.').length > 2) throw new Error(`nested type without its parent: ${name}`);
  if (!children.has(parent)) children.set(parent, []);
  children.get(parent).push(name);
}

// References are written fully qualified, so nesting never changes what a name means.
const ref = (name) => `.${name}`;

function typeOf(field) {
  if (field.kind === 'scalar') return SCALARS[field.T];
  if (field.kind === 'message' || field.kind === 'enum') return ref(field.T.typeName);
  throw new Error(`unexpected field kind ${field.kind}`);
}

function fieldLine(field) {
  if (field.kind === 'map') {
    const value = field.V.kind === 'scalar' ? SCALARS[field.V.T] : ref(field.V.T.typeName);
    return `map<${SCALARS[field.K]}, ${value}> ${field.name} = ${field.no};`;
  }
  const label = field.repeated ? 'repeated ' : field.opt ? 'optional ' : '';
  return `${label}${typeOf(field)} ${field.name} = ${field.no};`;
}

function writeEnum(name, indent) {
  const type = enums.get(name);
  const short = name.slice(name.lastIndexOf('.') + 1);
  const lines = [`${indent}enum ${short} {`];
  if (new Set(type.values.map((v) => v.no)).size !== type.values.length) lines.push(`${indent}  option allow_alias = true;`);
  for (const value of type.values) lines.push(`${indent}  ${value.name} = ${value.no};`);
  lines.push(`${indent}}`);
  return lines;
}

function writeMessage(name, indent) {
  const type = messages.get(name);
  const short = name.slice(name.lastIndexOf('.') + 1);
  const lines = [`${indent}message ${short} {`];
  for (const child of children.get(name) ?? []) {
    lines.push(...(messages.has(child) ? writeMessage(child, `${indent}  `) : writeEnum(child, `${indent}  `)));
  }
  const oneofs = new Map();
  for (const field of type.fields.list()) {
    if (field.oneof) {
      if (!oneofs.has(field.oneof.name)) {
        oneofs.set(field.oneof.name, []);
        lines.push(`${indent}  oneof ${field.oneof.name} {`, `@oneof:${field.oneof.name}`, `${indent}  }`);
      }
      oneofs.get(field.oneof.name).push(`${indent}    ${fieldLine(field)}`);
    } else {
      lines.push(`${indent}  ${fieldLine(field)}`);
    }
  }
  lines.push(`${indent}}`);
  return lines.flatMap((line) => (line.startsWith('@oneof:') ? oneofs.get(line.slice(7)) : [line]));
}

function packageVersion() {
  // The package exports no package.json; its entry point sits in dist/ below it.
  const entry = require.resolve('@livekit/protocol');
  return JSON.parse(readFileSync(join(dirname(entry), '..', 'package.json'), 'utf8')).version;
}

const out = [
  '// Generated from the message descriptors of @livekit/protocol; do not edit.',
  `// @livekit/protocol ${packageVersion()}`,
  'syntax = "proto3";',
  `package ${PACKAGE};`,
  'option optimize_for = LITE_RUNTIME;',
  '',
];
for (const name of (children.get(null) ?? []).sort()) {
  out.push(...(messages.has(name) ? writeMessage(name, '') : writeEnum(name, '')), '');
}
writeFileSync(process.argv[2], out.join('\n'));
