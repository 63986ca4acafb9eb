// Lays out each case of the page as the buyer's browser does and writes into #result, for every
// character it draws, one line:
//   case cell line code colour weight italic underline strike size align
// - cell: "-" outside tables, else the cells around the character from the outermost in, as
//   "t<table>r<row>c<cell>" parted by "/" (tables counted in the case in document order, rows as
//   the table draws them, cells in their row), or "t<table>caption" in a caption;
// - line: counted from 0 in its cell (or outside tables) by the place of the character's box: a
//   new line where a box starts below the line so far (a <BR>, an image and a text field take
//   their place in a line too; an image that floats beside the lines is in the line of what
//   follows it);
// - code: the code point in hexadecimal, every drawn blank as 20; FFFC for an image or text field;
// - colour: the computed colour as RRGGBB; weight: the font weight; italic, underline, strike: 0
//   or 1 (the decorations of the element and those around it, as far as an element that floats or
//   stands as a block in a line, which they do not reach into); size: the font size in pixels;
// - align: l, c, r or j, the text-align of the block the character stands in.
// A blank that collapsed draws no box, or one of no width. Cases whose box has data-width are laid
// out that many CSS pixels wide, lines wrapping; the others are not wrapped.
window.addEventListener('load', function () {
  const out = [];
  const hex = (n) => Math.round(n).toString(16).toUpperCase().padStart(2, '0');
  const colour = (css) => {
    const m = css.match(/[\d.]+/g).map(Number);
    return hex(m[0]) + hex(m[1]) + hex(m[2]);
  };
  const blanks = new Set([0x20, 0x09, 0x0a, 0x0d]);
  const alignOf = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.display === 'inline') continue;
      const a = style.textAlign;
      if (a.includes('center')) return 'c';
      if (a.includes('right') || a === 'end') return 'r';
      if (a === 'justify') return 'j';
      return 'l';
    }
    return 'l';
  };
  const decorations = (element, box) => {
    let underline = false;
    let strike = false;
    for (let e = element; e && e !== box; e = e.parentElement) {
      const style = getComputedStyle(e);
      const line = style.textDecorationLine;
      if (line.includes('underline')) underline = true;
      if (line.includes('line-through')) strike = true;
      if (style.float !== 'none' || style.display === 'inline-block' ||
          style.display === 'inline-table' || style.position === 'absolute' ||
          style.position === 'fixed') {
        break;
      }
    }
    return [underline ? 1 : 0, strike ? 1 : 0];
  };
  const cellOf = (element, box, tables) => {
    const parts = [];
    for (let e = element; e && e !== box; e = e.parentElement) {
      if (e.localName === 'td' || e.localName === 'th') {
        const row = e.parentElement;
        const table = e.closest('table');
        const rowIndex = Array.prototype.indexOf.call(table.rows, row);
        parts.unshift('t' + tables.indexOf(table) + 'r' + rowIndex + 'c' + e.cellIndex);
      } else if (e.localName === 'caption') {
        parts.unshift('t' + tables.indexOf(e.closest('table')) + 'caption');
      }
    }
    return parts.length === 0 ? '-' : parts.join('/');
  };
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
    box.className = source.dataset.width ? 'phone' : 'case';
    if (source.dataset.width) box.style.width = source.dataset.width + 'px';
    document.body.appendChild(box);
    box.innerHTML = html;
    const tables = Array.from(box.querySelectorAll('table'));

    const items = [];
    const range = document.createRange();
    const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.nodeType === Node.ELEMENT_NODE) {
        const name = node.localName;
        if (name === 'br' || name === 'img' || name === 'textarea') {
          const rects = node.getClientRects();
          if (rects.length === 0) continue;
          const item = { top: rects[0].top, bottom: rects[0].bottom, cell: cellOf(node, box, tables) };
          if (name !== 'br') {
            const style = getComputedStyle(node);
            // An image that floats stands beside the lines; it is in the line it is written in.
            item.floats = style.float !== 'none';
            const [underline, strike] = decorations(node.parentElement, box);
            Object.assign(item, {
              code: 0xfffc, colour: colour(style.color), weight: style.fontWeight,
              italic: style.fontStyle === 'normal' ? 0 : 1, underline: underline, strike: strike,
              size: parseFloat(style.fontSize), align: alignOf(node.parentElement),
            });
          }
          items.push(item);
        }
        continue;
      }
      const text = node.data;
      const parent = node.parentElement;
      let style = null;
      for (let k = 0; k < text.length;) {
        const code = text.codePointAt(k);
        const length = code > 0xffff ? 2 : 1;
        range.setStart(node, k);
        range.setEnd(node, k + length);
        k += length;
        const rects = range.getClientRects();
        if (rects.length === 0) continue;
        // A line end that preformatted text keeps ends a line, as a <BR> does.
        if (code === 0x0a && /^(pre|pre-wrap|pre-line|break-spaces)$/.test(getComputedStyle(parent).whiteSpace)) {
          items.push({ top: rects[0].top, bottom: rects[0].bottom, cell: cellOf(parent, box, tables) });
          continue;
        }
        const blank = blanks.has(code);
        if (blank && rects[0].width === 0) continue;
        if (style === null) {
          const computed = getComputedStyle(parent);
          const [underline, strike] = decorations(parent, box);
          style = {
            colour: colour(computed.color), weight: computed.fontWeight,
            italic: computed.fontStyle === 'normal' ? 0 : 1, underline: underline, strike: strike,
            size: parseFloat(computed.fontSize), align: alignOf(parent),
            cell: cellOf(parent, box, tables),
          };
        }
        items.push(Object.assign({ top: rects[0].top, bottom: rects[0].bottom, code: blank ? 0x20 : code }, style));
      }
    }
    // Lines in each cell apart.
    const lines = new Map();
    const waiting = new Map();  // what floats, until the next item of its cell has a line
    const write = (item, line) => {
      out.push([index, item.cell, line, item.code.toString(16), item.colour, item.weight,
                item.italic, item.underline, item.strike, item.size, item.align].join(' '));
    };
    for (const item of items) {
      if (item.floats) {
        if (!waiting.has(item.cell)) waiting.set(item.cell, []);
        waiting.get(item.cell).push(item);
        continue;
      }
      const state = lines.get(item.cell) || { line: -1, bottom: null };
      if (state.bottom === null || item.top >= state.bottom - 0.5) {
        ++state.line;
        state.bottom = item.bottom;
      } else {
        state.bottom = Math.max(state.bottom, item.bottom);
      }
      lines.set(item.cell, state);
      for (const floating of waiting.get(item.cell) || []) write(floating, state.line);
      waiting.delete(item.cell);
      if (item.code === undefined) continue;
      write(item, state.line);
    }
    for (const [cell, floating] of waiting) {
      const state = lines.get(cell);
      for (const item of floating) write(item, state ? state.line : 0);
    }
    box.remove();
  }
  document.getElementById('result').textContent = out.join('\n');
});
