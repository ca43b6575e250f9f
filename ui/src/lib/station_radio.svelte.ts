// What the radio page's panels share: the station as the core last said
// it, the connection's choices from the messaging settings, and the words
// for nodes, times and statuses.
import { invoke } from "./pont/noyau";
import type { Reglages } from "./pont/parametres";
import type { BudgetRadio, CanalGroupe, EtatRadio, MessageRadio, StatutRadio } from "./pont/poste_radio";
import type { ModuleBluetooth } from "./pont/plugins";
import { t, nombre, moment } from "./i18n.svelte";

export const TOUS = 0xffffffff;
export const PREREGLAGES = ["long-fast", "long-slow", "medium-fast"];
// How many of the newest messages are read from the core: more on demand.
export const LOT_LU = 500;
export const SYMBOLES: Record<string, string> = { "en-attente": "◷", emis: "✓", remis: "✓✓", lu: "◉", "non-remis": "✗", "non-emis": "✗", recu: "↓" };

export function messagerie(r: Reglages): Record<string, unknown> {
  const m = (r as Record<string, unknown>).messagerie;
  return m && typeof m === "object" ? (m as Record<string, unknown>) : {};
}

export const heure = (ms: number) => moment(ms);
export const hex = (n: number) => "!" + n.toString(16);
export function position(p: MessageRadio["position"]): string {
  if (!p || p[0] == null || p[1] == null) return "";
  return t("radio.position", { lat: nombre(p[0], 5), lon: nombre(p[1], 5) });
}
// The core names the ten statuses in French, as they travel; the page
// says them in its own language by their code.
export const libelle = (code: number) => (code >= 1 && code <= 10 ? t("radio.statut_" + code) : String(code));
// While the link is re-established the station holds what it is given
// and sends it once the module is back; the page says which happened.
export const confie = (e: EtatRadio | null) => (e?.connecte ? "" : t("radio.a_la_reconnexion"));

// The station as the core last said it, and the connection's choices
// from the messaging settings; the page makes one when it opens.
export function nouvelleStation() {
  const s = $state({
    etat: null as EtatRadio | null,
    messages: [] as MessageRadio[],
    statuts: [] as StatutRadio[],
    canal: null as CanalGroupe | null,
    budget: null as BudgetRadio | null,
    reglages: null as Reglages | null,
    ports: [] as string[],
    limite: LOT_LU,
    // Empty until chosen: nothing is picked for the user, the test station least of all.
    transport: "",
    autrePort: "",
    prereglage: "long-fast",
    stationDeBase: false,
    wifiLocal: false,
    indicatif: "",
    partagerPosition: false,
    // The fixed position, for an SOS without a GPS: degrees, as typed.
    latitude: "",
    longitude: "",
    modules: [] as ModuleBluetooth[],
  });
  return s;
}
export type StationRadio = ReturnType<typeof nouvelleStation>;

export async function lireStation(s: StationRadio) {
  const [e, m, st, c, r, p] = await Promise.all([
    invoke("etat_radio", {}),
    invoke("messages_radio", { limite: s.limite }),
    s.statuts.length ? Promise.resolve(s.statuts) : invoke("statuts_radio", {}),
    invoke("canal_prive", {}),
    s.reglages ? Promise.resolve(null) : invoke("lire_parametres", {}),
    invoke("ports_series", {}),
  ]);
  s.etat = e;
  s.messages = m;
  s.statuts = st;
  s.canal = c;
  s.ports = p;
  if (r) prendreReglages(s, r);
}

function prendreReglages(s: StationRadio, r: Reglages) {
  s.reglages = r;
  const m = messagerie(r);
  const port = typeof m.port === "string" ? m.port : "";
  s.wifiLocal = m.wifi_local === true;
  if (port === "" && s.wifiLocal) s.transport = "wifi";
  else if (port === "") s.transport = "";
  else if (port === "simulation" || port.startsWith("ble:")) s.transport = port;
  else {
    s.transport = "port:" + port;
    s.autrePort = port;
  }
  if (port.startsWith("ble:") && !s.modules.some((x) => "ble:" + x.id === port))
    s.modules = [...s.modules, { id: port.slice(4), nom: typeof m.nom_module === "string" && m.nom_module ? m.nom_module : port.slice(4), rssi: null, appaire: null }];
  s.prereglage = typeof m.prereglage === "string" ? m.prereglage : "long-fast";
  s.stationDeBase = m.station_de_base === true;
  s.indicatif = typeof m.indicatif === "string" ? m.indicatif : "";
  s.partagerPosition = m.partager_position === true;
  s.latitude = typeof m.latitude === "number" ? String(m.latitude) : "";
  s.longitude = typeof m.longitude === "number" ? String(m.longitude) : "";
}

// The station's own entry, which the state lists too, is no one to talk to.
export const autres = (s: StationRadio) => (s.etat?.contacts ?? []).filter((c) => c.noeud !== s.etat?.noeud);

export function nomDe(s: StationRadio, noeud: number): string {
  if (s.etat?.noeud === noeud) return t("radio.moi");
  const c = s.etat?.contacts.find((x) => x.noeud === noeud);
  return c?.indicatif || hex(noeud);
}
export function enClair(s: StationRadio, texte: string): string {
  const x = s.statuts.find((y) => y.libelle === texte);
  return x ? libelle(x.code) : texte;
}
