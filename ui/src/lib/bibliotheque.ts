// The article number a library passage's reference names ("Code civil,
// art. 12, alinéa 1" gives "12"), the way the core reads a whole article:
// the last "art." of the reference, up to its comma.
export function articleDeReference(reference: string): string | null {
  const trouves = [...reference.matchAll(/(?:^|, )art\. ([^,]+),/gi)];
  return trouves.length ? trouves[trouves.length - 1][1].trim() : null;
}
