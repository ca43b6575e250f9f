// A radio module behind Bluetooth LE, for the tests: the GATT
// characteristics of a mock BlueZ (python3-dbusmock) hand their reads and
// writes to this process over a Unix socket, one request a connection, one
// line each way. The answers are module.mjs's, as over the serial line.
// Test-only: never linked into the program.
//
//   node ble.mjs NODE_NUMBER SOCKET_PATH
//
// Requests: "ecrire HEX" (one ToRadio written to ToRadio) → the number of
// FromRadio messages waiting; "lire" → the next FromRadio in hex, empty
// when none waits; "attente" → the number waiting; "paquets N" → N
// broadcast text packets queued; "ecrits" → the ToRadio messages written
// so far, as a JSON array of their protobuf JSON forms; any command of
// module.mjs → "fait". A request it cannot serve → "erreur: …".
// Standard output: {"pret":true} once listening.
import fs from "node:fs";
import net from "node:net";
import { creer_module, octets_depuis_radio } from "./module.mjs";

const noeud = Number(process.argv[2]);
const chemin = process.argv[3];
if (!Number.isInteger(noeud) || noeud <= 0 || noeud >= 0xffffffff || !chemin) {
  process.stderr.write("usage: node ble.mjs NODE_NUMBER SOCKET_PATH\n");
  process.exit(2);
}

const attente = [];
const ecrits = [];
const module = creer_module(noeud, (depuis_radio) => attente.push(octets_depuis_radio(depuis_radio)));

function servir(requete) {
  const espace = requete.indexOf(" ");
  const mot = espace < 0 ? requete : requete.slice(0, espace);
  const argument = espace < 0 ? "" : requete.slice(espace + 1);
  if (mot === "ecrire") {
    if (!/^([0-9a-fA-F]{2})*$/.test(argument)) throw new Error("hexadécimal invalide");
    ecrits.push(module.recevoir(Buffer.from(argument, "hex")));
    return String(attente.length);
  }
  if (mot === "lire") return attente.length ? attente.shift().toString("hex") : "";
  if (mot === "attente") return String(attente.length);
  if (mot === "ecrits") return JSON.stringify(ecrits);
  if (mot === "paquets") {
    for (let i = 0; i < Number(argument); ++i)
      attente.push(
        octets_depuis_radio({
          packet: { from: 0x1234, to: 0xffffffff, id: i + 1, decoded: { portnum: "TEXT_MESSAGE_APP", payload: Buffer.from("essai " + i).toString("base64") } },
        }),
      );
    return "fait";
  }
  if (module.commande(mot, argument)) return "fait";
  throw new Error("commande inconnue : " + mot);
}

fs.rmSync(chemin, { force: true });
net
  .createServer((c) => {
    let recu = "";
    c.on("data", (d) => {
      recu += d.toString();
      const fin = recu.indexOf("\n");
      if (fin < 0) return;
      let reponse;
      try {
        reponse = servir(recu.slice(0, fin).trim());
      } catch (e) {
        reponse = "erreur: " + e.message;
      }
      c.end(reponse + "\n");
    });
  })
  .listen(chemin, () => process.stdout.write(JSON.stringify({ pret: true }) + "\n"));
