// The article reader's own history (the web view's is the interface's
// frame, not the articles), and the article path behind a cleaned link.

export class Historique {
  private chemins = $state<string[]>([]);
  private position = $state(-1);

  get peutReculer(): boolean {
    return this.position > 0;
  }
  get peutAvancer(): boolean {
    return this.position < this.chemins.length - 1;
  }

  // A new article drops what lay ahead of the current one, as a browser does.
  ajouter(chemin: string): void {
    if (this.chemins[this.position] === chemin) return;
    this.chemins = [...this.chemins.slice(0, this.position + 1), chemin];
    this.position = this.chemins.length - 1;
  }

  voisin(pas: -1 | 1): string {
    return this.chemins[this.position + pas];
  }

  // Called once the neighbour opened, so that a failed opening moves nothing.
  deplacer(pas: -1 | 1): void {
    this.position = Math.min(Math.max(this.position + pas, 0), this.chemins.length - 1);
  }

  vider(): void {
    this.chemins = [];
    this.position = -1;
  }
}

// "zim:" and the percent-encoded path; null for any other address. A
// malformed escape is kept as it is, as the core's decoding does.
export function cheminDuLienZim(href: string): string | null {
  if (!href.startsWith("zim:")) return null;
  const code = href.slice(4);
  try {
    return decodeURIComponent(code);
  } catch {
    return code;
  }
}
