// The one way the pages reach the native core: typed wrappers over the
// bridge that the shell places in our pages (window.tarvik). Every command a
// page calls is declared with its arguments and its answer in its
// subsystem's file beside this one; `Commandes` joins them.
// A refused command rejects with an ErreurCommande whose message is the
// core's own sentence, already in the device language.
import { t } from "../i18n.svelte";
import { occupation } from "../occupation.svelte";
import type { CommandesVerrou } from "./verrou";
import type { CommandesSauvegarde, CommandesBrutesSauvegarde } from "./sauvegarde";
import type { CommandesOuvertures } from "./ouvertures";
import type { CommandesParametres } from "./parametres";
import type { CommandesTerritoire } from "./territoire";
import type { CommandesJuridiction } from "./juridiction";
import type { CommandesFoyer } from "./foyer";
import type { CommandesObjets, CommandesBrutesObjets } from "./objets";
import type { CommandesStocks } from "./stocks";
import type { CommandesSaisieVocale } from "./saisie_vocale";
import type { CommandesParole } from "./parole";
import type { CommandesEcoute } from "./ecoute";
import type { CommandesPreparation } from "./preparation";
import type { CommandesCarte, CommandesBrutesCarte } from "./carte";
import type { CommandesCarteRadio } from "./carte_radio";
import type { CommandesCalculs } from "./calculs";
import type { CommandesPotager } from "./potager";
import type { CommandesNotifications } from "./notifications";
import type { CommandesPapiers, CommandesBrutesPapiers } from "./papiers";
import type { CommandesCarnet } from "./carnet";
import type { CommandesRedaction } from "./redaction";
import type { CommandesJournal } from "./journal";
import type { CommandesWikipedia } from "./wikipedia";
import type { CommandesBibliotheque, CommandesBrutesBibliotheque } from "./bibliotheque";
import type { CommandesAssistant } from "./assistant";
import type { CommandesPacks } from "./packs";
import type { CommandesMisesAJour } from "./mises_a_jour";
import type { CommandesPosteRadio } from "./poste_radio";
import type { CommandesPartage, CommandesBrutesPartage } from "./partage";
import type { CommandesAppareilsLies } from "./appareils_lies";
import type { CommandesPlugins } from "./plugins";

export type Json = null | boolean | number | string | Json[] | { [cle: string]: Json };

export type Aucun = Record<string, never>;

// Every command a page calls: the maps of the files beside this one.
export interface Commandes
  extends CommandesVerrou,
    CommandesSauvegarde,
    CommandesOuvertures,
    CommandesParametres,
    CommandesTerritoire,
    CommandesJuridiction,
    CommandesFoyer,
    CommandesObjets,
    CommandesStocks,
    CommandesSaisieVocale,
    CommandesParole,
    CommandesEcoute,
    CommandesPreparation,
    CommandesCarte,
    CommandesCarteRadio,
    CommandesCalculs,
    CommandesPotager,
    CommandesNotifications,
    CommandesPapiers,
    CommandesCarnet,
    CommandesRedaction,
    CommandesJournal,
    CommandesWikipedia,
    CommandesBibliotheque,
    CommandesAssistant,
    CommandesPacks,
    CommandesMisesAJour,
    CommandesPosteRadio,
    CommandesPartage,
    CommandesAppareilsLies,
    CommandesPlugins {}

// Commands whose argument is a raw body (an upload).
export interface CommandesBrutes
  extends CommandesBrutesSauvegarde,
    CommandesBrutesObjets,
    CommandesBrutesCarte,
    CommandesBrutesPapiers,
    CommandesBrutesBibliotheque,
    CommandesBrutesPartage {}

export class ErreurCommande extends Error {
  constructor(
    public readonly commande: string,
    phrase: string,
  ) {
    super(phrase);
  }
}

interface PontNatif {
  invoke(nom: string, args: unknown, options?: { headers?: Record<string, string> }): Promise<unknown>;
  listen(evenement: string, gestionnaire: (e: { payload: unknown }) => void): Promise<() => Promise<unknown>>;
  canal(gestionnaire: (message: unknown) => void): { id: number; fermer(): void };
}

function pont(): PontNatif | undefined {
  return (window as unknown as { tarvik?: PontNatif }).tarvik;
}

export function pontPresent(): boolean {
  return pont() !== undefined;
}

async function appeler(nom: string, args: unknown, entetes?: Record<string, string>): Promise<unknown> {
  const p = pont();
  if (!p) throw new ErreurCommande(nom, t("commun.pont_absent"));
  const fin = occupation.commencer();
  try {
    return await p.invoke(nom, args, entetes ? { headers: entetes } : undefined);
  } catch (e) {
    throw new ErreurCommande(nom, typeof e === "string" && e !== "" ? e : e instanceof Error ? e.message : String(e));
  } finally {
    fin();
  }
}

// Calls one command; every call counts in the page's progress indicator
// while it runs.
export async function invoke<N extends keyof Commandes>(
  nom: N,
  args: Commandes[N]["args"],
): Promise<Commandes[N]["reponse"]> {
  return (await appeler(nom, args)) as Commandes[N]["reponse"];
}

// Sends a raw body: a little-endian u32 length, the JSON header, then the content.
export async function envoyer<N extends keyof CommandesBrutes>(
  nom: N,
  entete: Json,
  contenu: Uint8Array,
): Promise<CommandesBrutes[N]> {
  const texte = new TextEncoder().encode(JSON.stringify(entete));
  const corps = new Uint8Array(4 + texte.length + contenu.length);
  new DataView(corps.buffer).setUint32(0, texte.length, true);
  corps.set(texte, 4);
  corps.set(contenu, 4 + texte.length);
  return (await appeler(nom, corps)) as CommandesBrutes[N];
}

// Sends a named file: a little-endian u32 length, the name's UTF-8 bytes, then the file.
export async function envoyerFichierNomme<N extends keyof CommandesBrutes>(nom: N, fichier: string, contenu: Uint8Array): Promise<CommandesBrutes[N]> {
  const texte = new TextEncoder().encode(fichier);
  const corps = new Uint8Array(4 + texte.length + contenu.length);
  new DataView(corps.buffer).setUint32(0, texte.length, true);
  corps.set(texte, 4);
  corps.set(contenu, 4 + texte.length);
  return (await appeler(nom, corps)) as CommandesBrutes[N];
}

// Sends a file's bytes as the whole body, with the headers that name what
// they belong to (an object's photo: "objet-id").
export async function televerser<N extends keyof CommandesBrutes>(
  nom: N,
  entetes: Record<string, string>,
  contenu: Uint8Array,
): Promise<CommandesBrutes[N]> {
  return (await appeler(nom, contenu, entetes)) as CommandesBrutes[N];
}

// Follows a program event; answers the function that stops following it.
export async function listen<T>(evenement: string, gestionnaire: (charge: T) => void): Promise<() => void> {
  const p = pont();
  if (!p) return () => {};
  const arreter = await p.listen(evenement, (e) => gestionnaire(e.payload as T));
  return () => void arreter();
}

// A streaming channel for one call: its id goes in the command's arguments
// (`auFil`), its messages reach `gestionnaire` in order until it is closed.
export interface Canal {
  id: number;
  fermer(): void;
}

export function ouvrirCanal<T>(gestionnaire: (message: T) => void): Canal {
  const p = pont();
  if (!p) return { id: 0, fermer: () => {} };
  const c = p.canal((m) => gestionnaire(m as T));
  return { id: c.id, fermer: () => c.fermer() };
}

// The sentence to show for a failure of any kind.
export function phrase(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
