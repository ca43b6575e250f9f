// The answers the writing aids share, and the situation report.

// What the writing aids answer: the drafted text, and the numbers in it
// that its source lacks (for the user to check before using it).
export interface CompteRendu { texte: string; nombres_ajoutes: string[] }
export interface TexteRedige extends CompteRendu { nombres_perdus: string[]; lignes_ignorees: number }
export interface LigneDatee { heure: string; texte: string }

export interface CommandesRedaction {
  point_de_situation: { args: { lignes: LigneDatee[]; auFil: number }; reponse: TexteRedige };
}
