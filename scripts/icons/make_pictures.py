#!/usr/bin/python3
"""Writes the bee pictures of assets/icons (all but avatar.svg, drawn by hand, whose bee the logo
reuses) so that every picture shares one bee: make_pictures.py ASSETS_ICONS_DIR."""
import math
import sys


DEFS = '''
  <defs>
    <linearGradient id="body" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#FFE066"/>
      <stop offset="1" stop-color="#F5B00C"/>
    </linearGradient>
    <linearGradient id="wing" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#FFFFFF" stop-opacity="0.95"/>
      <stop offset="1" stop-color="#CFE9F7" stop-opacity="0.8"/>
    </linearGradient>
    <clipPath id="bodyClip"><ellipse cx="108" cy="136" rx="56" ry="42"/></clipPath>
  </defs>'''

def bee(wings, eyes='open'):
    if wings == 'up':
        w = '''  <g stroke="#9CC7DE" stroke-width="2.5" fill="url(#wing)">
    <ellipse cx="92" cy="68" rx="20" ry="38" transform="rotate(-24 92 68)"/>
    <ellipse cx="120" cy="64" rx="22" ry="42" transform="rotate(14 120 64)"/>
  </g>'''
    else:
        w = '''  <g stroke="#9CC7DE" stroke-width="2.5" fill="url(#wing)">
    <ellipse cx="74" cy="98" rx="40" ry="17" transform="rotate(-12 74 98)"/>
    <ellipse cx="90" cy="90" rx="44" ry="19" transform="rotate(-22 90 90)"/>
  </g>'''
    if eyes == 'open':
        eye = '''  <ellipse cx="180" cy="122" rx="5.5" ry="7" fill="#3D2A10"/>
  <circle cx="182" cy="119" r="2.2" fill="#FFFFFF"/>'''
    else:
        eye = '''  <path d="M174 123 Q180 128 186 123" fill="none" stroke="#3D2A10" stroke-width="3.5" stroke-linecap="round"/>'''
    return f'''  <!-- stinger -->
  <path d="M56 140 L34 146 L56 152 Z" fill="#3D2A10"/>
  <!-- body -->
  <ellipse cx="108" cy="136" rx="56" ry="42" fill="url(#body)"/>
  <g clip-path="url(#bodyClip)" fill="#3D2A10">
    <path d="M70 90 Q62 136 70 182 L84 182 Q76 136 84 90 Z"/>
    <path d="M98 90 Q90 136 98 182 L112 182 Q104 136 112 90 Z"/>
    <path d="M126 90 Q118 136 126 182 L138 182 Q130 136 138 90 Z"/>
  </g>
  <ellipse cx="108" cy="136" rx="56" ry="42" fill="none" stroke="#B7820A" stroke-width="2.5" stroke-opacity="0.5"/>
  <ellipse cx="96" cy="112" rx="16" ry="6" fill="#FFFFFF" opacity="0.4" transform="rotate(-10 96 112)"/>
  <!-- legs -->
  <g stroke="#3D2A10" stroke-width="4" stroke-linecap="round" fill="none">
    <path d="M96 176 L92 188"/><path d="M116 176 L118 188"/>
  </g>
{w}
  <!-- head -->
  <g fill="none" stroke="#3D2A10" stroke-width="4" stroke-linecap="round">
    <path d="M170 96 C172 80 180 70 192 66"/>
    <path d="M178 100 C186 88 196 84 206 84"/>
  </g>
  <circle cx="193" cy="65" r="5.5" fill="#3D2A10"/>
  <circle cx="207" cy="84" r="5.5" fill="#3D2A10"/>
  <circle cx="170" cy="128" r="30" fill="url(#body)"/>
  <circle cx="170" cy="128" r="30" fill="none" stroke="#B7820A" stroke-width="2.5" stroke-opacity="0.5"/>
{eye}
  <ellipse cx="184" cy="138" rx="6" ry="4" fill="#FF8A5B" opacity="0.45"/>
  <path d="M170 140 Q177 146 186 142" fill="none" stroke="#3D2A10" stroke-width="3.5" stroke-linecap="round"/>'''


def svg(body, extra_defs=""):
    return f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 240" width="240" height="240">{DEFS.replace("</defs>", extra_defs + "</defs>")}\n{body}\n</svg>\n'

out = sys.argv[1]
working = svg(f'<g transform="translate(0 10)">\n{bee("up")}\n</g>')
working_pause = svg(f'<g transform="translate(0 10)">\n{bee("down")}\n</g>')

cup_defs = '''
    <linearGradient id="cup" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#FFF8EA"/>
      <stop offset="1" stop-color="#EFD9B0"/>
    </linearGradient>
    <linearGradient id="tea" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#F7B733"/>
      <stop offset="1" stop-color="#D9860B"/>
    </linearGradient>
    <linearGradient id="leaf" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#9BD67A"/>
      <stop offset="1" stop-color="#4E9F4A"/>
    </linearGradient>
'''
short_break = svg(f'''  <g transform="translate(-4 42) scale(0.78)">
{bee("down")}
  </g>
  <!-- cup of honey tea -->
  <g stroke-linecap="round" fill="none" stroke="#E9C46A" stroke-width="4" opacity="0.9">
    <path d="M176 128 C170 118 182 112 176 100"/>
    <path d="M194 128 C188 118 200 112 194 100"/>
  </g>
  <path d="M208 152 C226 152 226 178 206 176" fill="none" stroke="#E3C58E" stroke-width="7"/>
  <path d="M160 140 L214 140 L208 184 Q206 194 196 194 L178 194 Q168 194 166 184 Z" fill="url(#cup)"/>
  <path d="M160 140 L214 140 L208 184 Q206 194 196 194 L178 194 Q168 194 166 184 Z" fill="none" stroke="#D8B982" stroke-width="2.5"/>
  <ellipse cx="187" cy="141" rx="25" ry="6" fill="url(#tea)"/>
  <path d="M174 160 l6 -4 l6 4 l0 7 l-6 4 l-6 -4 Z" fill="#F5B00C" opacity="0.8"/>
  <ellipse cx="187" cy="204" rx="36" ry="5" fill="#D8B982" opacity="0.5"/>''', cup_defs)

long_break = svg(f'''  <!-- leaf bed -->
  <path d="M20 190 C60 150 170 146 226 176 C190 214 70 222 20 190 Z" fill="url(#leaf)"/>
  <path d="M26 189 C90 182 160 178 222 177" fill="none" stroke="#3F8A3E" stroke-width="3" stroke-linecap="round" opacity="0.7"/>
  <g stroke="#3F8A3E" stroke-width="2.5" stroke-linecap="round" opacity="0.55" fill="none">
    <path d="M80 186 L64 172"/><path d="M120 183 L104 166"/><path d="M160 180 L146 164"/>
    <path d="M90 186 L80 200"/><path d="M140 182 L132 198"/>
  </g>
  <g transform="translate(24 52) scale(0.78)">
{bee("down", eyes="closed")}
  </g>
  <!-- zzz -->
  <g fill="none" stroke="#7E775F" stroke-width="4" stroke-linecap="round" stroke-linejoin="round" opacity="0.8">
    <path d="M176 62 L190 62 L176 76 L190 76"/>
    <path d="M198 36 L208 36 L198 46 L208 46"/>
    <path d="M214 16 L221 16 L214 23 L221 23"/>
  </g>''', cup_defs)

for name, text in [('working', working), ('working_pause', working_pause), ('short_break', short_break), ('long_break', long_break)]:
    open(f'{out}/{name}.svg', 'w').write(text)

hive_defs = '''
    <linearGradient id="hive" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#FFD866"/>
      <stop offset="1" stop-color="#E39A12"/>
    </linearGradient>
    <linearGradient id="entrance" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#4A3212"/>
      <stop offset="1" stop-color="#2A1B08"/>
    </linearGradient>
    <linearGradient id="honey" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#F29B0C"/>
      <stop offset="1" stop-color="#C96400"/>
    </linearGradient>
'''
rings = ''
# A skep: stacked rounded bands, widest at the bottom.
bands = [(64, 0, 46), (86, 0, 64), (108, 0, 80), (130, 0, 90), (152, 0, 96), (174, 0, 98)]
for i, (y, _, half) in enumerate(bands):
    rings += f'    <rect x="{120 - half}" y="{y}" width="{2 * half}" height="26" rx="13" fill="url(#hive)"/>\n'
    rings += f'    <rect x="{120 - half}" y="{y}" width="{2 * half}" height="26" rx="13" fill="none" stroke="#B9760A" stroke-width="2.5" stroke-opacity="0.6"/>\n'
pomodo = svg(f'''  <ellipse cx="120" cy="204" rx="92" ry="9" fill="#B9760A" opacity="0.18"/>
  <!-- skep -->
  <path d="M120 36 C96 36 84 50 82 64 L158 64 C156 50 144 36 120 36 Z" fill="url(#hive)"/>
  <path d="M120 36 C96 36 84 50 82 64 L158 64 C156 50 144 36 120 36 Z" fill="none" stroke="#B9760A" stroke-width="2.5" stroke-opacity="0.6"/>
{rings}  <ellipse cx="104" cy="52" rx="12" ry="5" fill="#FFFFFF" opacity="0.45" transform="rotate(-18 104 52)"/>
  <!-- entrance -->
  <path d="M100 200 L100 184 A20 20 0 0 1 140 184 L140 200 Z" fill="url(#entrance)"/>
  <!-- honey drip -->
  <path d="M138 108 L182 108 Q184 118 176 121 Q171 123 170 132 Q168 142 164 132 Q162 123 154 122 Q146 121 146 128 Q145 140 141 128 Q140 120 136 118 Q134 110 138 108 Z" fill="url(#honey)"/>
  <ellipse cx="162" cy="112" rx="12" ry="2.5" fill="#FFFFFF" opacity="0.35"/>
  <circle cx="167" cy="150" r="4.5" fill="url(#honey)"/>
  <!-- a visitor -->
  <g transform="translate(150 8) scale(0.36)">
{bee("up")}
  </g>
''', hive_defs)
open(f'{out}/pomodo_default.svg', 'w').write(pomodo)

avatar = open(f'{out}/avatar.svg').read()
avatar_defs = avatar[avatar.index('<defs>') + 6:avatar.index('</defs>')]
avatar_body = avatar[avatar.index('</defs>') + 7:avatar.index('</svg>')]

def hexagon(cx, cy, r, corner):
    pts = [(cx + r * math.cos(math.radians(60 * i - 90)), cy + r * math.sin(math.radians(60 * i - 90))) for i in range(6)]
    # Rounded corners: a quadratic curve through each corner.
    d = ''
    for i in range(6):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % 6]
        def towards(a, b, t):
            return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
        a = towards(p1, p0, corner)
        b = towards(p1, p2, corner)
        d += ('M' if i == 0 else 'L') + f'{a[0]:.1f} {a[1]:.1f} Q{p1[0]:.1f} {p1[1]:.1f} {b[0]:.1f} {b[1]:.1f} '
    return d + 'Z'

logo = f'''<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 240" width="240" height="240">
  <defs>{avatar_defs}
    <linearGradient id="comb" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#FFD43B"/>
      <stop offset="1" stop-color="#E8920C"/>
    </linearGradient>
  </defs>
  <path d="{hexagon(120, 124, 108, 0.16)}" fill="#B9760A" opacity="0.25"/>
  <path d="{hexagon(120, 118, 108, 0.16)}" fill="url(#comb)"/>
  <path d="{hexagon(120, 118, 90, 0.16)}" fill="#FFF6DC"/>
  <g transform="translate(35 36) scale(0.85)">{avatar_body}</g>
</svg>
'''
open(f'{out}/logo.svg', 'w').write(logo)

tray = f'''<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
  <defs>
    <linearGradient id="comb" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#FFD43B"/>
      <stop offset="1" stop-color="#EE9A0C"/>
    </linearGradient>
    <clipPath id="bodyClip"><ellipse cx="32" cy="37" rx="13" ry="15"/></clipPath>
  </defs>
  <path d="{hexagon(32, 32, 31, 0.18)}" fill="url(#comb)"/>
  <path d="{hexagon(32, 32, 31, 0.18)}" fill="none" stroke="#9A6200" stroke-width="2"/>
  <ellipse cx="21" cy="21" rx="8" ry="10" transform="rotate(-30 21 21)" fill="#FFFFFF"/>
  <ellipse cx="43" cy="21" rx="8" ry="10" transform="rotate(30 43 21)" fill="#FFFFFF"/>
  <ellipse cx="32" cy="37" rx="13" ry="15" fill="#FFE36E"/>
  <g clip-path="url(#bodyClip)" fill="#3D2A10">
    <rect x="16" y="36" width="32" height="5"/>
    <rect x="16" y="45" width="32" height="5"/>
  </g>
  <ellipse cx="32" cy="37" rx="13" ry="15" fill="none" stroke="#3D2A10" stroke-width="2.5"/>
</svg>
'''
open(f'{out}/tray_icon.svg', 'w').write(tray)
