// Personal papers and their pages.

// A personal paper with its pages (`papiers`); the last three keys are the core's.
export interface PagePapier { id: number; pdf: boolean }
export interface Papier {
  id: number | null;
  membre_id: number;
  genre: "identite" | "ordonnance";
  intitule: string;
  date_document: string | null;
  expire_le: string | null;
  notes: string;
  ajoute_le?: string;
  fichiers?: PagePapier[];
  jours_restants?: number | null;
}

export interface CommandesPapiers {
  papiers: { args: { membreId: number | null }; reponse: Papier[] };
  enregistrer_papier: { args: { papier: Papier }; reponse: number };
  supprimer_papier: { args: { id: number }; reponse: null };
  supprimer_fichier_papier: { args: { id: number }; reponse: null };
  fichier_papier: { args: { id: number }; reponse: Uint8Array };
  miniature_papier: { args: { id: number }; reponse: Uint8Array };
}

// Commands whose argument is a raw body (an upload).
export interface CommandesBrutesPapiers {
  // A paper's page: header {papier_id, contenu}, then the page, then its thumbnail.
  ajouter_fichier_papier: number;
}
