// How a source is written under a finding, a task, a step or an assumption:
// the document's label, the article, the page. The reference documents of
// the garden and of the calculators are cut into numbered sections, and
// the preparation sheets are numbered, as the core writes them in its own
// references.
import { t } from "./i18n.svelte";
import type { SourceGuide } from "./pont/preparation";

const EN_SECTIONS = new Set([
  "pepiniere-mesclun",
  "ce-fruits-legumes",
  "arrete-plantes-toxiques-2020",
  "wikipedia-confusions-plantes",
  "usda-hg9-1967",
  "noaa-gel-zones",
  "prism-phzm-2023",
  "pvgis-manuel",
  "pvgis-ensoleillement",
]);

export function texteSource(s: SourceGuide | null | undefined): string {
  if (!s) return "";
  const numero = s.page != null && s.page !== "";
  const forme = EN_SECTIONS.has(s.document) ? "commun.section" : s.document === "tarvik-preparation" ? "commun.fiche" : "commun.page";
  const page = numero ? t(forme, { n: s.page! }) : null;
  return [s.libelle, s.article, page].filter((x) => x != null && x !== "").join(", ");
}
