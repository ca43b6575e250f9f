-- The personal base's tables: passage ids from 2^40 upwards.
CREATE TABLE documents (
  id TEXT PRIMARY KEY, titre TEXT NOT NULL, editeur TEXT, edition TEXT, annee INTEGER,
  licence TEXT, langue TEXT, domaine TEXT, redistribuable TEXT);
CREATE TABLE passages (
  id INTEGER PRIMARY KEY AUTOINCREMENT, document_id TEXT NOT NULL REFERENCES documents(id),
  page INTEGER, repere TEXT, texte TEXT NOT NULL, vecteur BLOB);
CREATE INDEX passages_document ON passages(document_id);
CREATE VIRTUAL TABLE passages_fts USING fts5(
  texte, content = 'passages', content_rowid = 'id', tokenize = 'unicode61 remove_diacritics 2');
INSERT INTO sqlite_sequence (name, seq) VALUES ('passages', 1099511627775);
