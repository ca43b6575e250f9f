// The interface's language, chosen from the device setting without any
// dictionary, so that the first commands can name it before the texts load.

export type Langue = "fr" | "en-GB" | "en-US";

// The language of the device setting ("fr", "en" or null for automatic);
// English takes its British or American wording from the household's
// territory ("uk" or "us") and, elsewhere or before the household is open,
// from the system's locale.
export function langueDepuisReglage(
  reglage: string | null | undefined,
  locale = navigator.language,
  territoire: string | null = null,
): Langue {
  const systeme = (locale || "fr").toLowerCase();
  const base = reglage ?? (systeme.startsWith("fr") ? "fr" : "en");
  if (base === "fr") return "fr";
  if (territoire === "us") return "en-US";
  if (territoire === "uk") return "en-GB";
  return systeme === "en-us" ? "en-US" : "en-GB";
}
