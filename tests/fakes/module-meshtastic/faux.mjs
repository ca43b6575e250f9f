// Stand-in for a radio module in the tests, written over Meshtastic's own
// published protobuf classes (npm @meshtastic/protobufs), so that bytes the
// station reads or writes are checked against code nobody here wrote.
// Test-only: never linked into the program.
//
//   node faux.mjs octets TYPE JSON   the message TYPE from its protobuf JSON form → hex
//   node faux.mjs json TYPE HEX      hex bytes of a message TYPE → its JSON form
//
// TYPE: FromRadio, ToRadio, MeshPacket, Data, AdminMessage, ChannelSet,
// ChannelSettings, LoRaConfig, User, Position, Telemetry, Routing.
// Bytes fields are base64 in the JSON form, as protobuf's JSON mapping says.
// A failure prints its message on standard error and exits with 1.
import { fromBinary, fromJson, toBinary, toJson } from "@bufbuild/protobuf";
import { Admin, AppOnly, Channel, Config, Mesh, Telemetry } from "@meshtastic/protobufs";

const types = {
  FromRadio: Mesh.FromRadioSchema,
  ToRadio: Mesh.ToRadioSchema,
  MeshPacket: Mesh.MeshPacketSchema,
  Data: Mesh.DataSchema,
  AdminMessage: Admin.AdminMessageSchema,
  ChannelSet: AppOnly.ChannelSetSchema,
  ChannelSettings: Channel.ChannelSettingsSchema,
  LoRaConfig: Config.Config_LoRaConfigSchema,
  User: Mesh.UserSchema,
  Position: Mesh.PositionSchema,
  Telemetry: Telemetry.TelemetrySchema,
  Routing: Mesh.RoutingSchema,
};

const [commande, type, valeur] = process.argv.slice(2);
const schema = types[type];
if (!schema || valeur === undefined || (commande !== "octets" && commande !== "json")) {
  process.stderr.write("usage: node faux.mjs octets TYPE JSON | json TYPE HEX\n");
  process.exit(2);
}
try {
  if (commande === "octets") {
    const message = fromJson(schema, JSON.parse(valeur));
    process.stdout.write(Buffer.from(toBinary(schema, message)).toString("hex") + "\n");
  } else {
    if (!/^([0-9a-fA-F]{2})*$/.test(valeur)) throw new Error("hexadécimal invalide");
    const message = fromBinary(schema, Buffer.from(valeur, "hex"));
    process.stdout.write(JSON.stringify(toJson(schema, message)) + "\n");
  }
} catch (e) {
  process.stderr.write(`${e.message}\n`);
  process.exit(1);
}
