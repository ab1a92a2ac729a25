#!/usr/bin/env python3
# Writes sample_path.txt: a path profile file as the radio link window exports it (header lines,
# "Start", the two ends, frequency in GHz, earth-radius factor, one TAB-separated record a point:
# distance km, altitude m, land-cover class, clutter height m, loss dB; CR LF; "." decimals).
# A 24 km VHF path over a synthetic ridge with a valley, forest and town classes along it.
import math

N = 480  # intervals
LENGTH_KM = 24.0
CLUTTER = {0: 0, 1: 20, 2: 15, 3: 8, 4: 10, 5: 5, 8: 3, 10: 12, 13: 0, 14: 6, 15: 4}

def altitude(x):
    ridge = 420 * math.exp(-((x - 13.5) / 3.2) ** 2)
    valley = -60 * math.exp(-((x - 6.0) / 1.5) ** 2)
    rough = 12 * math.sin(x * 2.7) + 7 * math.sin(x * 7.1 + 1)
    return 180 + 4 * x + ridge + valley + rough

def land_class(i):
    if i in (0, N):
        return 0
    band = (i * 7) // N
    return [10, 3, 1, 2, 15, 14, 5][band]

lines = [
    "Visualizador de trajetórias do Vantrel", "Versão 11.6",
    "** Dados da esquerda **", " Nome", " Altura da antena (m)",
    "** Dados da direita **", " Nome", " Altura da antena (m)",
    "** Dados do enlace **", " Freqüência (GHz)", " Fator de curvatura da Terra",
    "** Perfil da trajetória **", " Registros: Distância(km) Altitude(m) Cor(0-15) Altura(m) Perda(dB)",
    "Start", "Morro Azul", "30.000", "Vila São José", "12.000", "0.155000", "1.333000000",
]
for i in range(N + 1):
    x = LENGTH_KM * i / N
    c = land_class(i)
    lines.append("%08.3f\t%06.1f\t %d \t %d \t%05.1f" % (x, altitude(x), c, CLUTTER.get(c, 0), 80 + 20 * math.log10(1 + x)))
with open("sample_path.txt", "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))
