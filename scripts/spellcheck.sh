#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Spell-checks every translation in po/*.po with hunspell and Debian's
# dictionary for its language (the hunspell-* packages of scripts/setup.sh).
# Prints each word the dictionary does not know, by catalog; exits 1 if
# there is one. Languages without a Debian hunspell dictionary (Finnish,
# Japanese, Chinese) are named and skipped. Words every language keeps as
# they are ("PIN", "OK") are accepted everywhere; the application name is
# left out.
# Usage: scripts/spellcheck.sh [PO...]   (default: po/*.po)
set -euo pipefail
cd "$(dirname "$0")/.."

# The dictionary that checks each catalog: its name under /usr/share/hunspell.
declare -A DICTIONARY=(
  [ar]=ar [bg]=bg_BG [ca]=ca [cs]=cs_CZ [da]=da_DK [de]=de_DE [el]=el_GR
  [es]=es_ES [fa]=fa_IR [fr]=fr_FR [he]=he_IL [hr]=hr_HR [hu]=hu_HU [it]=it_IT
  [ko]=ko_KR [nb]=nb_NO [nl]=nl_NL [pl]=pl_PL [pt]=pt_PT [pt_BR]=pt_BR
  [ro]=ro_RO [ru]=ru_RU [sk]=sk_SK [sv]=sv_SE [tr]=tr_TR [uk]=uk_UA
)

# Words a dictionary does not know but the desktop's own catalogs in that
# language use: the Bulgarian acronym of PIN; GNOME's Persian spellings of
# "confirm", "please" and "character" (Debian's Persian dictionary dates from
# 2007); the Korean object particle written for either ending, "을(를)".
declare -A ACCEPTED=(
  [bg]="ПИН"
  [fa]="تأیید لطفاً نویسه"
  [ko]="를"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=("$@")
[ ${#files[@]} -gt 0 ] || files=(po/*.po)
failed=0
for po in "${files[@]}"; do
  lang=$(basename "$po" .po)
  dict=${DICTIONARY[$lang]:-}
  if [ -z "$dict" ]; then
    echo "spellcheck: $lang: no Debian hunspell dictionary, not checked"
    continue
  fi
  if [ ! -f "/usr/share/hunspell/$dict.dic" ]; then
    echo "spellcheck: $lang: /usr/share/hunspell/$dict.dic missing (scripts/setup.sh installs it)" >&2
    failed=1
    continue
  fi
  # "Shift" names the key as most keyboards print it.
  printf '%s\n' PIN OK Shift ${ACCEPTED[$lang]:-} >"$work/accepted"
  # Every translation but the header's, without the format directives that
  # the code fills in and without the application name.
  msgexec -i "$po" 0 | awk 'BEGIN { RS = "\0" } NR > 1 { gsub(/%s|QuelsorPKCS11GUI/, ""); print }' >"$work/texts"
  unknown=$(hunspell -i UTF-8 -d "/usr/share/hunspell/$dict" -p "$work/accepted" -l <"$work/texts" | sort -u)
  if [ -n "$unknown" ]; then
    echo "spellcheck: $lang ($dict): unknown words:" $unknown
    failed=1
  else
    echo "spellcheck: $lang ($dict): every word known"
  fi
done
exit $failed
