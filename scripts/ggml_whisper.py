# The ggml model layout whisper-cli reads, written as whisper.cpp's own
# converters write it: the magic, eleven hyperparameters, the mel filters,
# the vocabulary, then each tensor with its dims (innermost first), name and
# type. Shared by the tiny test model and the converter of real checkpoints.
# Needs numpy only.
import struct

import numpy as np


def filtres_mel(sr=16000, n_fft=400, n_mels=80):
    """The Slaney-style bank librosa.filters.mel gives, which Whisper's own
    assets hold (mel_filters.npz)."""
    f_min, f_sp, min_log_hz = 0.0, 200.0 / 3, 1000.0
    min_log_mel = (min_log_hz - f_min) / f_sp
    logstep = np.log(6.4) / 27.0

    def hz_vers_mel(f):
        f = np.asarray(f, dtype=np.float64)
        return np.where(f >= min_log_hz, min_log_mel + np.log(np.maximum(f, 1e-10) / min_log_hz) / logstep,
                        (f - f_min) / f_sp)

    def mel_vers_hz(m):
        m = np.asarray(m, dtype=np.float64)
        return np.where(m >= min_log_mel, min_log_hz * np.exp(logstep * (m - min_log_mel)), f_min + f_sp * m)

    frequences = np.linspace(0, sr / 2, 1 + n_fft // 2)
    mels = mel_vers_hz(np.linspace(hz_vers_mel(0.0), hz_vers_mel(sr / 2), n_mels + 2))
    ecarts = np.diff(mels)
    rampes = mels[:, None] - frequences[None, :]
    poids = np.zeros((n_mels, len(frequences)))
    for i in range(n_mels):
        bas = -rampes[i] / ecarts[i]
        haut = rampes[i + 2] / ecarts[i + 1]
        poids[i] = np.maximum(0, np.minimum(bas, haut))
    poids *= (2.0 / (mels[2:n_mels + 2] - mels[:n_mels]))[:, None]
    return poids.astype(np.float32)


# Kept in f32 whatever their rank: whisper.cpp reads them so.
EN_F32 = ("encoder.conv1.bias", "encoder.conv2.bias", "encoder.positional_embedding",
          "decoder.positional_embedding")


def ecrire_ggml(f, hparams, filtres, jetons, tenseurs):
    """hparams: n_vocab, n_audio_ctx, n_audio_state, n_audio_head,
    n_audio_layer, n_text_ctx, n_text_state, n_text_head, n_text_layer,
    n_mels (ftype 1 is added); jetons: byte strings in id order; tenseurs:
    (name, array) pairs, arrays outermost dimension first."""
    f.write(struct.pack("<i", 0x67676D6C))
    for v in list(hparams) + [1]:
        f.write(struct.pack("<i", v))
    f.write(struct.pack("<ii", *filtres.shape))
    f.write(np.ascontiguousarray(filtres, dtype="<f4").tobytes())
    f.write(struct.pack("<i", len(jetons)))
    for j in jetons:
        f.write(struct.pack("<i", len(j)))
        f.write(j)
    for nom, donnees in tenseurs:
        f32 = donnees.ndim < 2 or nom in EN_F32
        donnees = np.ascontiguousarray(donnees, dtype="<f4" if f32 else "<f2")
        nom_octets = nom.encode()
        f.write(struct.pack("<iii", donnees.ndim, len(nom_octets), 0 if f32 else 1))
        for d in reversed(donnees.shape):
            f.write(struct.pack("<i", d))
        f.write(nom_octets)
        f.write(donnees.tobytes())
