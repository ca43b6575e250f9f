// The sentences of a notification item: the core sends a `code` and its
// `valeurs`, the page writes the title and the detail in its language. A
// code with no wording here shows the `titre` and `detail` it carries (the
// user's reminders do so), or the code itself.
import { t, nombre, date, textes, volume } from "./i18n.svelte";
import { libelleGenre } from "./catalogue.svelte";
import type { Json } from "./pont/noyau";
import type { AlerteNotification } from "./pont/notifications";

export interface TexteAlerte {
  titre: string;
  detail: string;
}

type Valeurs = { [cle: string]: Json };

const num = (v: Json | undefined): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const txt = (v: Json | undefined): string => (typeof v === "string" ? v : v == null ? "" : String(v));
const liste = (v: Json | undefined): string[] => (Array.isArray(v) ? v.map((x) => txt(x)).filter((x) => x !== "") : []);
// Always one decimal ("2,0 j"), as the figures the item was built on.
const decimale = (v: Json | undefined): string =>
  typeof v === "number" && Number.isFinite(v)
    ? new Intl.NumberFormat(textes.langue, { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(v)
    : "—";

// The objects of an item, by their name or, without one, their kind.
function objets(v: Json | undefined): string {
  if (!Array.isArray(v)) return "";
  return v
    .map((o) => {
      if (!o || typeof o !== "object" || Array.isArray(o)) return "";
      const nom = txt(o.nom).trim();
      return nom !== "" ? nom : libelleGenre(txt(o.genre));
    })
    .filter((x) => x !== "")
    .join(", ");
}

// The entry for one, or for any other count.
const selon = (cle: string, n: number, valeurs: Record<string, string | number>) =>
  t(`alertes.${cle}${n === 1 ? "_un" : ""}`, valeurs);

// A detail that names examples when there are some, and says what to do otherwise.
const exemplesOu = (code: string, exemples: string, valeurs: Record<string, string | number> = {}) =>
  exemples ? t(`alertes.${code}.detail`, { ...valeurs, exemples }) : t(`alertes.${code}.detail_vide`, valeurs);

function duree(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = Math.round(minutes % 60);
  return h > 0 ? t("alertes.duree_heures", { h, m }) : t("alertes.duree_minutes", { m });
}

export function texteAlerte(a: Pick<AlerteNotification, "code" | "valeurs">): TexteAlerte {
  const v: Valeurs = a.valeurs && typeof a.valeurs === "object" && !Array.isArray(a.valeurs) ? a.valeurs : {};
  const n = num(v.n);
  const exemples = liste(v.exemples).join(", ");
  const c = a.code;
  const simple = (valeurs: Record<string, string | number> = {}) => ({
    titre: selon(`${c}.titre`, n, { n, ...valeurs }),
    detail: exemplesOu(c, exemples, { n, ...valeurs }),
  });
  switch (c) {
    case "prep-perimes":
    case "prep-papiers-expires":
    case "op-articles-critiques":
      return simple();
    case "prep-peremptions-proches":
    case "prep-papiers-proches":
      return simple({ jours: num(v.jours) });
    case "prep-energie-sacs": {
      const dus = num(v.dus);
      return {
        titre: dus > 0 ? selon(`${c}.titre_dus`, dus, { dus }) : selon(`${c}.titre`, n, { n }),
        detail: exemplesOu(c, exemples),
      };
    }
    case "prep-sacs-verification":
    case "prep-sacs-incomplets": {
      const membres = liste(v.membres).join(", ");
      const manquants = num(v.manquants);
      const titre =
        c === "prep-sacs-verification"
          ? selon(`${c}.titre`, n, { n })
          : t(`alertes.${c}.titre`, {
              manquants: selon(`${c}.manquants`, manquants, { manquants }),
              sacs: selon(`${c}.sacs`, n, { n }),
            });
      return { titre, detail: membres ? t(`alertes.${c}.detail`, { membres }) : t(`alertes.${c}.detail_vide`) };
    }
    case "prep-eau-72h":
      return { titre: t(`alertes.${c}.titre`, { jours: decimale(v.jours) }), detail: t(`alertes.${c}.detail`, { litres: typeof v.litres === "number" ? volume(v.litres) : decimale(v.litres) }) };
    case "prep-prioritaires":
      return { titre: selon(`${c}.titre`, n, { n }), detail: t(`alertes.${c}.detail`) };
    case "prep-ramonage":
    case "prep-chaudiere": {
      const etat = num(v.jours) < 0 ? "retard" : "prevoir";
      const valeurs = { lieu: txt(v.lieu), prochain: date(txt(v.prochain)) };
      return { titre: t(`alertes.${c}.titre_${etat}`, valeurs), detail: t(`alertes.${c}.detail_${etat}`, valeurs) };
    }
    case "prep-objets-perimes":
    case "prep-objets-peremptions":
    case "prep-entretiens-retard":
    case "prep-entretiens-proches":
    case "prep-garanties": {
      const noms = objets(v.objets);
      const jours = num(v.jours);
      return {
        titre: selon(`${c}.titre`, n, { n, jours }),
        detail: noms ? t(`alertes.${c}.detail`, { objets: noms }) : t(`alertes.${c}.detail_vide`),
      };
    }
    case "prep-cave": {
      const passees = num(v.passees);
      const aFinir = num(v.a_finir);
      return {
        titre: passees > 0 ? selon(`${c}.titre_passees`, passees, { passees }) : selon(`${c}.titre_a_finir`, aFinir, { a_finir: aFinir }),
        detail: passees > 0 && aFinir > 0 ? t(`alertes.${c}.detail_les_deux`, { a_finir: aFinir }) : t(`alertes.${c}.detail`),
      };
    }
    case "op-eau-critique":
      return { titre: t(`alertes.${c}.titre`, { jours: decimale(v.jours) }), detail: t(`alertes.${c}.detail_${v.rythme === true ? "rythme" : "reserve"}`) };
    case "op-vivres-critique":
      return { titre: t(`alertes.${c}.titre`, { jours: decimale(v.jours) }), detail: t(`alertes.${c}.detail`) };
    case "op-point-situation":
      return {
        titre: t(`alertes.${c}.titre`, { evenement: txt(v.evenement) }),
        detail: t(`alertes.${c}.detail`, { minutes: nombre(num(v.minutes)) }),
      };
    case "prep-sauvegarde-aucune":
    case "prep-sauvegarde-ancienne":
    case "op-radio-en-clair":
      return { titre: t(`alertes.${c}.titre`, { jours: num(v.jours) }), detail: t(`alertes.${c}.detail`) };
    case "op-sos-radio":
    case "op-messages-non-lus": {
      const texte = txt(v.texte);
      const court = c === "op-messages-non-lus" ? Array.from(texte).slice(0, 120).join("") : texte;
      return { titre: selon(`${c}.titre`, n, { n, de: txt(v.de) }), detail: court.trim() ? court : t(`alertes.${c}.detail_vide`) };
    }
    case "prep-synchro-remplacee": {
      const valeurs = { sujet: txt(v.sujet) || t(`alertes.${c}.sans_nom`), avant: txt(v.avant), apres: txt(v.apres), de: txt(v.de) || t(`alertes.${c}.autre_appareil`) };
      return { titre: t(`alertes.${c}.${v.apres == null ? "titre_effacee" : "titre"}`, valeurs), detail: t(`alertes.${c}.detail`) };
    }
    case "op-radio-coupee":
      return { titre: t(`alertes.${c}.titre`), detail: txt(v.erreur) };
    case "op-dangers-carte":
      return simple();
    case "op-contacts-silencieux": {
      const contacts = liste(v.contacts).join(", ");
      const minutes = num(v.minutes);
      return {
        titre: selon(`${c}.titre`, n, { n, minutes }),
        detail: contacts ? t(`alertes.${c}.detail`, { contacts }) : t(`alertes.${c}.detail_vide`),
      };
    }
    case "op-batterie-module": {
      const autonomie = typeof v.autonomie_min === "number" ? t(`alertes.${c}.autonomie`, { duree: duree(v.autonomie_min) }) : "";
      return { titre: t(`alertes.${c}.titre`, { pourcent: num(v.pourcent) }), detail: autonomie + t(`alertes.${c}.detail`) };
    }
    case "op-batteries-groupe": {
      const membres = Array.isArray(v.membres)
        ? v.membres
            .map((m) => (m && typeof m === "object" && !Array.isArray(m) ? t(`alertes.${c}.membre`, { nom: txt(m.nom), pourcent: num(m.pourcent) }) : ""))
            .filter((x) => x !== "")
            .join(", ")
        : "";
      return {
        titre: n > 1 ? t(`alertes.${c}.titre`, { n }) : t(`alertes.${c}.titre_un`),
        detail: t(`alertes.${c}.detail`, { membres }),
      };
    }
    default:
      return { titre: txt(v.titre) || c, detail: txt(v.detail) };
  }
}
