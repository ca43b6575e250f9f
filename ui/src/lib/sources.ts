// How a source is written under a finding, a task, a step or an assumption:
// the document's label, the article, the page.
import { t } from "./i18n.svelte";
import type { SourceGuide } from "./pont";

export function texteSource(s: SourceGuide | null | undefined): string {
  if (!s) return "";
  const page = s.page != null && s.page !== "" ? t("commun.page", { n: s.page }) : null;
  return [s.libelle, s.article, page].filter((x) => x != null && x !== "").join(", ");
}
