// What a radio module answers, shared by the stand-ins of its two links
// (serie.mjs over a serial line, ble.mjs behind Bluetooth LE): written over
// Meshtastic's own published protobuf classes, so the bytes the station
// reads and writes are checked by code nobody here wrote. Test-only: never
// linked into the program.
//
// creer_module(noeud, envoyer) gives { recevoir(toRadioBytes), commande(mot, argument) }:
// `envoyer` gets each FromRadio in its protobuf JSON form; `recevoir`
// returns the ToRadio read, in JSON form, or throws; `commande` takes
//   licencie true|false       is_licensed in the next node_info (false at first)
//   erreur_routage N          error_reason of the next routing answers (0 at first)
//   redemarrer                sends rebooted
//   file N                    a queue status with N free places of 16
//   telemetrie FROM JSON      a broadcast packet from FROM on port 67 (Telemetry JSON)
//   position FROM JSON        a broadcast packet from FROM on port 3 (Position JSON)
//   prive FROM HEX            a broadcast packet from FROM on port 256 (the
//                             household's radio payload, given in hex)
//   retenir                   from now on keeps what admin set_channel and
//                             set_config put, and gives it back in later answers
// and returns false for any other word.
//
// Answers: want_config_id with my_info, its own node_info, the primary
// channel (psk 01), the LoRa config and config_complete_id; an admin
// get_config_request 8 (session key) with an AdminMessage holding field 101
// (session_passkey); any other packet for one node with a port-5 routing
// answer naming the packet's id.
import { create, fromBinary, fromJson, toBinary, toJson } from "@bufbuild/protobuf";
import { Admin, Mesh, Telemetry } from "@meshtastic/protobufs";

const DIFFUSION = 0xffffffff;
const PORT_ADMIN = 6; // PortNum.ADMIN_APP
const cle_session = Buffer.from("0102030405060708", "hex");

const b64 = (schema, json) => Buffer.from(toBinary(schema, fromJson(schema, json))).toString("base64");

export function octets_depuis_radio(depuis_radio) {
  return Buffer.from(toBinary(Mesh.FromRadioSchema, fromJson(Mesh.FromRadioSchema, depuis_radio)));
}

export function creer_module(noeud, envoyer) {
  let licencie = false;
  let erreur_routage = 0;
  let retenir = false;
  let canal = { index: 0, role: "PRIMARY", settings: { psk: "AQ==" } };
  let config = { lora: { usePreset: true, modemPreset: "LONG_FAST", region: "EU_868", hopLimit: 3, txEnabled: true } };
  const en_json = (cas, valeur) =>
    toJson(Mesh.FromRadioSchema, create(Mesh.FromRadioSchema, { payloadVariant: { case: cas, value: valeur } }))[cas];

  function repondre_config(id) {
    envoyer({ myInfo: { myNodeNum: noeud } });
    envoyer({
      nodeInfo: {
        num: noeud,
        user: { id: "!" + noeud.toString(16).padStart(8, "0"), longName: "Module d'essai", shortName: "ESS", isLicensed: licencie },
      },
    });
    envoyer({ channel: canal });
    envoyer({ config });
    envoyer({ configCompleteId: id });
  }

  function repondre_paquet(paquet) {
    if (paquet.to === DIFFUSION || paquet.payloadVariant.case !== "decoded") return;
    const donnees = paquet.payloadVariant.value;
    if (paquet.to === noeud && donnees.portnum === PORT_ADMIN) {
      const admin = fromBinary(Admin.AdminMessageSchema, donnees.payload);
      if (admin.payloadVariant.case === "getConfigRequest" && admin.payloadVariant.value === 8) {
        const reponse = create(Admin.AdminMessageSchema, { sessionPasskey: cle_session });
        envoyer({
          packet: {
            from: noeud,
            to: noeud,
            decoded: {
              portnum: "ADMIN_APP",
              payload: Buffer.from(toBinary(Admin.AdminMessageSchema, reponse)).toString("base64"),
              requestId: paquet.id,
            },
          },
        });
        return;
      }
      if (retenir && admin.payloadVariant.case === "setChannel") canal = en_json("channel", admin.payloadVariant.value);
      if (retenir && admin.payloadVariant.case === "setConfig") config = en_json("config", admin.payloadVariant.value);
    }
    envoyer({
      packet: {
        from: paquet.to,
        to: noeud,
        decoded: { portnum: "ROUTING_APP", payload: b64(Mesh.RoutingSchema, { errorReason: erreur_routage }), requestId: paquet.id },
      },
    });
  }

  function diffuser(port, depuis, schema, json) {
    envoyer({ packet: { from: depuis, to: DIFFUSION, decoded: { portnum: port, payload: b64(schema, json) } } });
  }

  return {
    recevoir(charge) {
      const message = fromBinary(Mesh.ToRadioSchema, charge);
      if (message.payloadVariant.case === "wantConfigId") repondre_config(message.payloadVariant.value);
      else if (message.payloadVariant.case === "packet") repondre_paquet(message.payloadVariant.value);
      return toJson(Mesh.ToRadioSchema, message);
    },
    commande(mot, argument) {
      if (mot === "licencie") licencie = argument === "true";
      else if (mot === "erreur_routage") erreur_routage = Number(argument);
      else if (mot === "retenir") retenir = true;
      else if (mot === "redemarrer") envoyer({ rebooted: true });
      else if (mot === "file") envoyer({ queueStatus: { free: Number(argument), maxlen: 16 } });
      else if (mot === "telemetrie" || mot === "position") {
        const espace = argument.indexOf(" ");
        const depuis = Number(argument.slice(0, espace));
        const json = JSON.parse(argument.slice(espace + 1));
        if (mot === "telemetrie") diffuser("TELEMETRY_APP", depuis, Telemetry.TelemetrySchema, json);
        else diffuser("POSITION_APP", depuis, Mesh.PositionSchema, json);
      } else if (mot === "prive") {
        const [depuis, hex] = argument.split(" ");
        const charge = Buffer.from(hex, "hex").toString("base64");
        envoyer({ packet: { from: Number(depuis), to: DIFFUSION, decoded: { portnum: "PRIVATE_APP", payload: charge } } });
      } else return false;
      return true;
    },
  };
}
