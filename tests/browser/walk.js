// Lays out each case of the page as the buyer's browser does and writes, for every character it
// draws, one line "case line code colour weight size" into #result: the line counted from 0 by the
// place of the character's box (a new line where a box starts below the line so far), the code
// point in hexadecimal (every drawn blank as 20), the computed colour as RRGGBB, the font weight
// and the font size in pixels. A blank that collapsed draws no box, or one of no width.
(function () {
  const out = [];
  const hex = (n) => Math.round(n).toString(16).toUpperCase().padStart(2, '0');
  const colour = (css) => {
    const m = css.match(/[\d.]+/g).map(Number);
    return hex(m[0]) + hex(m[1]) + hex(m[2]);
  };
  const blanks = new Set([0x20, 0x09, 0x0a, 0x0d]);
  for (let index = 0; ; ++index) {
    const source = document.getElementById('case' + index);
    if (!source) break;
    let html = source.textContent;
    if (source.dataset.hex !== undefined) {
      const hexText = source.dataset.hex;
      const bytes = new Uint8Array(hexText.length / 2);
      for (let k = 0; k < bytes.length; ++k) bytes[k] = parseInt(hexText.substr(k * 2, 2), 16);
      html = new TextDecoder('shift_jis').decode(bytes);
    }
    const box = document.createElement('div');
    box.className = 'case';
    document.body.appendChild(box);
    box.innerHTML = html;

    const items = [];
    const range = document.createRange();
    const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.nodeType === Node.ELEMENT_NODE) {
        if (node.localName === 'br') {
          const rects = node.getClientRects();
          if (rects.length > 0) items.push({ top: rects[0].top, bottom: rects[0].bottom });
        }
        continue;
      }
      const text = node.data;
      for (let k = 0; k < text.length;) {
        const code = text.codePointAt(k);
        const length = code > 0xffff ? 2 : 1;
        range.setStart(node, k);
        range.setEnd(node, k + length);
        k += length;
        const rects = range.getClientRects();
        if (rects.length === 0) continue;
        const blank = blanks.has(code);
        if (blank && rects[0].width === 0) continue;
        const style = getComputedStyle(node.parentElement);
        items.push({
          top: rects[0].top, bottom: rects[0].bottom, code: blank ? 0x20 : code,
          colour: colour(style.color), weight: style.fontWeight, size: parseFloat(style.fontSize),
        });
      }
    }
    let line = 0;
    let bottom = null;
    for (const item of items) {
      if (bottom !== null && item.top >= bottom - 0.5) {
        ++line;
        bottom = null;
      }
      bottom = bottom === null ? item.bottom : Math.max(bottom, item.bottom);
      if (item.code === undefined) continue;
      out.push([index, line, item.code.toString(16), item.colour, item.weight, item.size].join(' '));
    }
    box.remove();
  }
  document.getElementById('result').textContent = out.join('\n');
})();
