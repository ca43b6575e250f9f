// The household's notification board, shared by the frame and the
// notifications page: asked of the core once the household is open, every
// 20 seconds, and on the events that change what it holds. An item that
// appears while the program runs (new facts, or a snooze that ended) is
// also handed to the system notifications, which the core filters by the
// settings (switches, quiet hours, discreet mode); what was there when the
// household opened is on the page, not announced again.
import { invoke, listen, phrase } from "./pont/noyau";
import type { AlerteNotification, TableauNotifications } from "./pont/notifications";
import { texteAlerte } from "./alertes";

const PERIODE_MS = 20_000;
const EVENEMENTS = ["notifications-maj", "foyer-maj", "radio-maj", "sos-radio", "territoire"];

// Neither acknowledged nor snoozed (the core only reports a snooze still running).
export const estActive = (a: AlerteNotification) => !a.acquittee && a.reportee_jusquau == null;

class Notifications {
  tableau = $state<TableauNotifications | null>(null);
  erreur = $state("");
  // Keys and fingerprints already shown or announced during this run; kept
  // in memory only, since fingerprints hold names of the household.
  private vues: Set<string> | null = null;

  async charger(): Promise<void> {
    try {
      const tableau = await invoke("etat_notifications", {});
      this.tableau = tableau;
      this.erreur = "";
      this.annoncer(tableau);
    } catch (e) {
      this.erreur = phrase(e);
      throw e;
    }
  }

  private annoncer(tableau: TableauNotifications) {
    const premieres = this.vues == null;
    const vues = (this.vues ??= new Set());
    for (const a of tableau.alertes) {
      const cle = a.cle + "\n" + a.empreinte;
      // Snoozed or acknowledged, it is announced again once it is back.
      if (!estActive(a)) vues.delete(cle);
      if (!estActive(a) || vues.has(cle)) continue;
      vues.add(cle);
      if (premieres || tableau.permission !== "accordee") continue;
      const { titre, detail } = texteAlerte(a);
      void invoke("publier_notification_systeme", {
        demande: { id: a.cle, mode: a.mode, priorite: a.priorite, titre, corps: detail, page: a.page, est_sos: a.categorie === "sos" },
      }).catch(() => {});
    }
  }

  // Follows the board until the returned function is called.
  suivre(): () => void {
    const recharger = () => void this.charger().catch(() => {});
    recharger();
    const minuterie = setInterval(recharger, PERIODE_MS);
    const arrets: (() => void)[] = [];
    let fini = false;
    for (const e of EVENEMENTS) void listen(e, recharger).then((a) => (fini ? a() : arrets.push(a)));
    return () => {
      fini = true;
      clearInterval(minuterie);
      for (const a of arrets) a();
      this.vues = null;
    };
  }
}

export const notifications = new Notifications();

// The received SOS put aside with "I have seen this SOS", by message id,
// wherever they were seen: the station page, the board or the
// notifications. Memory only, for this run, as the fingerprints above.
export const sosVus = $state<{ ids: number[] }>({ ids: [] });

// The board's SOS item names its newest message last: "sos:N:ID".
export function sosDeLAlerte(a: AlerteNotification): number | null {
  const m = /^sos:\d+:(\d+)$/.exec(a.empreinte);
  return m ? Number(m[1]) : null;
}

// Puts an SOS aside: its id for the pages, and the board's item
// acknowledged (until another SOS changes it) when it is that SOS's.
export async function marquerSosVu(id: number): Promise<void> {
  if (!sosVus.ids.includes(id)) sosVus.ids.push(id);
  const a = notifications.tableau?.alertes.find((x) => x.cle === "op-sos-radio" && sosDeLAlerte(x) === id && estActive(x));
  if (!a) return;
  const { titre, detail } = texteAlerte(a);
  await invoke("acquitter_notification", {
    item: { cle: a.cle, empreinte: a.empreinte, mode: a.mode, priorite: a.priorite, categorie: a.categorie, titre, detail },
  });
  await notifications.charger();
}
