// A radio module on the far end of a serial line, for the tests: the
// master side of a pseudo-terminal pair is this process's fd 3, and the
// station opens the other side as it would a module's port. Written over
// Meshtastic's own published protobuf classes, like faux.mjs, so the bytes
// the station reads and writes are checked by code nobody here wrote.
// Test-only: never linked into the program.
//
//   node serie.mjs NODE_NUMBER
//
// It waits for the 32 wake-up bytes 0xC3, then reads the station's frames.
// Standard output, one JSON object a line: {"pret":true} once listening,
// {"reveil":32} when woken, {"toRadio":…} for each ToRadio read (protobuf
// JSON form), then {"admin":CASE} when it is an admin packet (CASE the
// AdminMessage's variant: "setChannel", "setConfig", …), {"erreur":"…"} for
// one it could not read.
// Standard input, one command a line, each acknowledged by {"fait":WORD}
// once taken into account:
//   licencie true|false       is_licensed in the next node_info (false at first)
//   erreur_routage N          error_reason of the next routing answers (0 at first)
//   redemarrer                sends rebooted
//   file N                    a queue status with N free places of 16
//   telemetrie FROM JSON      a broadcast packet from FROM on port 67 (Telemetry JSON)
//   position FROM JSON        a broadcast packet from FROM on port 3 (Position JSON)
//   retenir                   keeps the channel and LoRa settings the station puts
//   sourd                     stops reading the line, as a module that hangs
//   tuer_au_canal PID         at the next admin set_channel read, kills PID with
//                             SIGKILL, says {"tue":PID} and drops what the line
//                             holds until the next wake-up: the station stopped
//                             between its writes
//   debrancher                closes the line (the cable pulled out) and exits
//
// Answers: want_config_id with my_info, its own node_info, the primary
// channel (psk 01), the LoRa config and config_complete_id; an admin
// get_config_request 8 (session key) with an AdminMessage holding field 101
// (session_passkey); any other packet for one node with a port-5 routing
// answer naming the packet's id. Every FromRadio goes out after a line of
// log text, as a module prints, and in two writes, cut inside the header.
import { fromBinary } from "@bufbuild/protobuf";
import { Admin } from "@meshtastic/protobufs";
import readline from "node:readline";
import tty from "node:tty";
import { creer_module, octets_depuis_radio } from "./module.mjs";

const noeud = Number(process.argv[2]);
if (!Number.isInteger(noeud) || noeud <= 0 || noeud >= 0xffffffff) {
  process.stderr.write("usage: node serie.mjs NODE_NUMBER\n");
  process.exit(2);
}

const ligne = new tty.ReadStream(3);
const dire = (objet) => process.stdout.write(JSON.stringify(objet) + "\n");

// Writes go out one after another, each frame in two parts a little apart.
let file = Promise.resolve();
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const ecrire = (octets) => new Promise((r) => ligne.write(octets, r));
function envoyer(depuis_radio) {
  const charge = octets_depuis_radio(depuis_radio);
  const trame = Buffer.concat([Buffer.from([0x94, 0xc3, charge.length >> 8, charge.length & 0xff]), charge]);
  file = file.then(async () => {
    await ecrire(Buffer.from("INFO  | 12:00:00 1 [Router] Lora RX, 3 bytes\r\n"));
    await ecrire(trame.subarray(0, 3));
    await pause(5);
    await ecrire(trame.subarray(3));
  });
}
const module = creer_module(noeud, envoyer);

let a_tuer = null;

// False once the station is killed: the rest of the line's bytes are dropped.
function lire_vers_radio(charge) {
  let lu;
  try {
    lu = module.recevoir(charge);
    dire({ toRadio: lu });
  } catch (e) {
    dire({ erreur: e.message });
    return true;
  }
  const d = lu.packet?.decoded;
  if (d?.portnum !== "ADMIN_APP") return true;
  const cas = fromBinary(Admin.AdminMessageSchema, Buffer.from(d.payload ?? "", "base64")).payloadVariant.case;
  dire({ admin: cas });
  if (cas !== "setChannel" || a_tuer === null) return true;
  process.kill(a_tuer, "SIGKILL");
  dire({ tue: a_tuer });
  a_tuer = null;
  reveille = false;
  suite_c3 = 0;
  tampon = Buffer.alloc(0);
  return false;
}

// The station's bytes: a run of 32 × 0xC3 first, then frames amid anything else.
let reveille = false;
let suite_c3 = 0;
let tampon = Buffer.alloc(0);
ligne.on("data", (octets) => {
  let i = 0;
  while (!reveille && i < octets.length) {
    suite_c3 = octets[i++] === 0xc3 ? suite_c3 + 1 : 0;
    if (suite_c3 === 32) {
      reveille = true;
      dire({ reveil: 32 });
    }
  }
  if (!reveille) return;
  tampon = Buffer.concat([tampon, octets.subarray(i)]);
  for (;;) {
    const debut = tampon.indexOf(Buffer.from([0x94, 0xc3]));
    if (debut < 0) {
      tampon = tampon.subarray(tampon.length && tampon[tampon.length - 1] === 0x94 ? tampon.length - 1 : tampon.length);
      return;
    }
    tampon = tampon.subarray(debut);
    if (tampon.length < 4) return;
    const longueur = (tampon[2] << 8) | tampon[3];
    if (longueur > 512) {
      tampon = tampon.subarray(2);
      continue;
    }
    if (tampon.length < 4 + longueur) return;
    const charge = tampon.subarray(4, 4 + longueur);
    tampon = tampon.subarray(4 + longueur);
    if (!lire_vers_radio(charge)) return;
  }
});
ligne.on("error", (e) => dire({ erreur: e.message }));

readline.createInterface({ input: process.stdin }).on("line", (commande) => {
  const [mot, ...reste] = commande.trim().split(" ");
  const argument = reste.join(" ");
  try {
    if (mot === "sourd") ligne.pause();
    else if (mot === "tuer_au_canal") a_tuer = Number(argument);
    else if (mot === "debrancher") {
      file.then(() => {
        ligne.destroy();
        dire({ debranche: true });
        process.exit(0);
      });
      return;
    } else if (!module.commande(mot, argument)) {
      dire({ erreur: "commande inconnue : " + mot });
      return;
    }
    dire({ fait: mot });
  } catch (e) {
    dire({ erreur: e.message });
  }
});
dire({ pret: true });
