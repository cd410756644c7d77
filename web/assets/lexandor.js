// Lexandor's web lookup: search as you type over the JSON API. The page works without this
// script as a plain form; with it, every change of the box, the flags or the mode searches at
// once, the arrow keys walk the hits, and Enter or a click shows the hit's concept in all six
// languages. Words are only ever set as text (textContent), never as markup.
'use strict';

(function () {
    const form = document.getElementById('search');
    const hits = document.getElementById('hits');
    if (!form || !hits || !window.fetch || !window.history.replaceState)
        return;
    document.documentElement.classList.add('js');

    const box = form.elements.q;
    const total = document.getElementById('total');
    const totalWord = total.parentNode.lastChild; // " hits" after the count
    const shown = document.getElementById('shown');
    const pager = shown.parentNode;
    const errorBox = document.getElementById('error');
    const translationsTitle = document.getElementById('translations-title');
    const translationsNote = document.getElementById('translations-note');
    const translations = document.getElementById('translations');
    const conceptPanel = document.getElementById('concept-panel');
    const conceptTitle = document.getElementById('concept-title');
    const conceptList = document.getElementById('concept');
    const conceptNotes = document.getElementById('concept-notes');
    const limit = Number(document.body.dataset.limit) || 50;
    const languages = Array.from(form.querySelectorAll('input[name="lang"]')).map(
        (input) => ({code: input.value, name: input.dataset.name}));

    let offset = Number(new URLSearchParams(window.location.search).get('offset')) || 0;
    let picked = new URLSearchParams(window.location.search).get('concept') || '';
    let searchSerial = 0;
    let conceptSerial = 0;
    let typingTimer = 0;
    const concepts = new Map(); // concept number -> its words, as /api/concept gave them

    function choice(name) {
        const checked = form.querySelector('input[name="' + name + '"]:checked');
        return checked ? checked.value : '';
    }

    function state() {
        return {lang: choice('lang') || 'en', mode: choice('mode') || 'term', q: box.value,
                to: choice('to'), offset: offset, concept: picked};
    }

    // The shareable address of a state, as the server writes it.
    function pageLink(s) {
        const parts = ['lang=' + encodeURIComponent(s.lang)];
        if (s.mode === 'compound')
            parts.push('mode=compound');
        parts.push('q=' + encodeURIComponent(s.q));
        if (s.to)
            parts.push('to=' + encodeURIComponent(s.to));
        if (s.offset > 0)
            parts.push('offset=' + s.offset);
        if (s.concept)
            parts.push('concept=' + encodeURIComponent(s.concept));
        return '/?' + parts.join('&');
    }

    function remember() {
        window.history.replaceState(null, '', pageLink(state()));
    }

    function showError(message) {
        errorBox.textContent = message;
        errorBox.hidden = !message;
    }

    function element(tag, text, className) {
        const e = document.createElement(tag);
        if (text !== undefined)
            e.textContent = text;
        if (className)
            e.className = className;
        return e;
    }

    function flag(code) {
        const img = document.createElement('img');
        img.className = 'flag small';
        img.src = '/static/flag-' + code + '.png';
        img.width = 24;
        img.height = 16;
        img.alt = '';
        return img;
    }

    function hitLinks() {
        return Array.from(hits.querySelectorAll('a.hit'));
    }

    async function getJson(url) {
        const response = await fetch(url, {headers: {Accept: 'application/json'}});
        const data = await response.json();
        if (!response.ok)
            throw new Error(data.error || ('The server answered ' + response.status));
        return data;
    }

    async function conceptWords(number) {
        if (!concepts.has(number)) {
            if (concepts.size > 500)
                concepts.clear();
            concepts.set(number, await getJson('/api/concept/' + encodeURIComponent(number)));
        }
        return concepts.get(number);
    }

    // Runs the search for the form's state from `from`, and shows its hits.
    async function search(from) {
        offset = from;
        picked = '';
        remember();
        const s = state();
        const serial = ++searchSerial;
        hits.setAttribute('aria-busy', 'true');
        const url = '/api/search?lang=' + encodeURIComponent(s.lang) + '&mode=' + s.mode +
                    '&q=' + encodeURIComponent(s.q) + '&offset=' + from + '&limit=' + limit;
        try {
            const data = await getJson(url);
            if (serial !== searchSerial)
                return; // a later keystroke's search has taken over
            showError('');
            showHits(data, s);
        } catch (e) {
            if (serial === searchSerial)
                showError(e.message);
        }
        if (serial === searchSerial)
            hits.removeAttribute('aria-busy');
    }

    function showHits(data, s) {
        total.textContent = String(data.total);
        totalWord.textContent = data.total === 1 ? ' hit' : ' hits';
        hits.start = s.offset + 1;
        hits.replaceChildren();
        data.rows.forEach((row) => {
            const concept = row.concept === null ? '' : String(row.concept);
            const a = element('a', row.word, 'hit');
            a.href = pageLink(Object.assign({}, s, {concept: concept}));
            a.dataset.concept = concept;
            const li = element('li');
            li.appendChild(a);
            hits.appendChild(li);
        });
        showPager(data, s);
        conceptPanel.hidden = true;
        makeCurrent(hitLinks()[0], false);
    }

    function showPager(data, s) {
        pager.replaceChildren();
        const last = s.offset + data.rows.length;
        if (s.offset > 0)
            pager.appendChild(pageLinkTo('prev', 'Previous', Math.max(0, s.offset - limit), s));
        shown.textContent = data.total === 0 ? 'No hits'
                                             : (data.rows.length ? s.offset + 1 : 0) + '–' + last +
                                                   ' of ' + data.total;
        pager.appendChild(shown);
        if (last < data.total)
            pager.appendChild(pageLinkTo('next', 'Next', last, s));
    }

    function pageLinkTo(id, label, from, s) {
        const a = element('a', label);
        a.id = id;
        a.rel = id;
        a.href = pageLink(Object.assign({}, s, {offset: from, concept: ''}));
        a.addEventListener('click', (event) => {
            event.preventDefault();
            search(from).then(() => {
                const first = hitLinks()[0];
                if (first)
                    first.focus();
            });
        });
        return a;
    }

    // Makes a hit the current one: it alone is a tab stop, and the translations follow it.
    function makeCurrent(link, focus) {
        hitLinks().forEach((a) => {
            const current = a === link;
            a.classList.toggle('current', current);
            a.tabIndex = current ? 0 : -1;
            if (current)
                a.setAttribute('aria-current', 'true');
            else
                a.removeAttribute('aria-current');
        });
        if (link && focus)
            link.focus();
        showTranslations(link);
    }

    async function showTranslations(link) {
        const to = choice('to');
        const serial = ++conceptSerial;
        translations.replaceChildren();
        if (!to) {
            translationsTitle.replaceChildren('Translations');
            translationsNote.textContent =
                'Choose a flag under “Translate into” to see the translations of the current hit.';
            return;
        }
        const name = languages.find((l) => l.code === to).name;
        translationsTitle.replaceChildren(flag(to), name);
        if (!link) {
            translationsNote.textContent = 'No hit to translate.';
            return;
        }
        translationsNote.replaceChildren('for ', element('q', link.textContent));
        const number = link.dataset.concept || '0';
        try {
            const data = await conceptWords(number);
            if (serial === conceptSerial)
                (data.words[to] || []).forEach((w) => translations.appendChild(element('li', w)));
        } catch (e) {
            // A concept with no word in any language: there is nothing to translate into.
            if (serial !== conceptSerial)
                return;
        }
    }

    // Shows a hit's concept in all six languages and makes the address say so.
    async function pick(link) {
        makeCurrent(link, true);
        const number = link.dataset.concept;
        if (!number)
            return;
        picked = number;
        remember();
        try {
            const data = await conceptWords(number);
            if (picked !== number)
                return;
            conceptTitle.textContent = 'Concept ' + data.concept;
            // The concept's notes (language null) and each language's, as "kind: text".
            const notesOf = (language) => (data.notes || [])
                .filter((n) => n.language === language)
                .map((n) => {
                    const p = element('p', ' ' + n.text);
                    p.className = 'note';
                    const kind = element('span', (n.word ? n.kind + ' (' + n.word + ')' : n.kind) + ':');
                    kind.className = 'note-kind';
                    p.prepend(kind);
                    return p;
                });
            conceptNotes.replaceChildren(...notesOf(null));
            conceptList.replaceChildren();
            languages.forEach((l) => {
                const dt = element('dt');
                dt.append(flag(l.code), l.name);
                const ul = element('ul');
                (data.words[l.code] || []).forEach((w) => ul.appendChild(element('li', w)));
                const dd = element('dd');
                dd.appendChild(ul);
                dd.append(...notesOf(l.code));
                conceptList.append(dt, dd);
            });
            conceptPanel.hidden = false;
        } catch (e) {
            showError(e.message);
        }
    }

    box.addEventListener('input', () => {
        window.clearTimeout(typingTimer);
        typingTimer = window.setTimeout(() => search(0), 120);
    });
    box.addEventListener('keydown', (event) => {
        if (event.key === 'ArrowDown') {
            const links = hitLinks();
            if (links.length) {
                event.preventDefault();
                makeCurrent(links.find((a) => a.classList.contains('current')) || links[0], true);
            }
        }
    });
    form.addEventListener('submit', (event) => {
        event.preventDefault();
        window.clearTimeout(typingTimer);
        search(0);
    });
    form.addEventListener('change', (event) => {
        const name = event.target.name;
        if (name === 'lang' || name === 'mode') {
            search(0);
        } else if (name === 'to') {
            remember();
            showTranslations(hitLinks().find((a) => a.classList.contains('current')));
        }
    });
    hits.addEventListener('click', (event) => {
        const link = event.target.closest('a.hit');
        if (!link)
            return;
        event.preventDefault();
        pick(link);
    });
    hits.addEventListener('keydown', (event) => {
        const links = hitLinks();
        const at = links.indexOf(document.activeElement);
        if (at < 0)
            return;
        const moves = {ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: links.length - 1,
                       PageDown: at + 10, PageUp: at - 10};
        if (event.key in moves) {
            event.preventDefault();
            const to = Math.max(0, Math.min(links.length - 1, moves[event.key]));
            if (event.key === 'ArrowUp' && at === 0)
                box.focus();
            else
                makeCurrent(links[to], true);
        } else if (event.key === 'Escape') {
            box.focus();
        }
    });
    hits.addEventListener('focusin', (event) => {
        const link = event.target.closest('a.hit');
        if (link && !link.classList.contains('current'))
            makeCurrent(link, false);
    });

    // The server drew the page; from here on the script keeps it. Links of the server's pager
    // become the script's.
    ['prev', 'next'].forEach((id) => {
        const a = document.getElementById(id);
        if (a) {
            const from = Number(new URL(a.href).searchParams.get('offset')) || 0;
            a.replaceWith(pageLinkTo(id, a.textContent, from, state()));
        }
    });
    const links = hitLinks();
    const current = links.find((a) => a.classList.contains('current'));
    links.forEach((a) => { a.tabIndex = a === current ? 0 : -1; });
})();

// Terms in a text: the form posts to /terms without this script; with it, the text goes to
// /api/terms and its terms are marked in place, each a link to its row in a table of the terms
// with their translations into the language chosen under "Translate into". Every word of the
// answer, and of the text, is set as text.
(function () {
    const form = document.getElementById('terms-form');
    const result = document.getElementById('terms-result');
    if (!form || !result || !window.fetch)
        return;
    const box = form.elements.text;
    const errorBox = document.getElementById('terms-error');
    const note = document.getElementById('terms-note');
    const search = document.getElementById('search');
    let serial = 0;
    let shown = false; // a result shows: a new translation language asks again

    note.textContent += ' Ctrl+Enter in the box finds them.';

    function target() {
        const checked = search && search.querySelector('input[name="to"]:checked');
        return checked ? checked.value : '';
    }

    function languageName(code) {
        const input = search && search.querySelector('input[name="lang"][value="' + code + '"]');
        return input ? input.dataset.name : code;
    }

    function element(tag, text, className) {
        const e = document.createElement(tag);
        if (text !== undefined)
            e.textContent = text;
        if (className)
            e.className = className;
        return e;
    }

    function showError(message) {
        errorBox.textContent = message;
        errorBox.hidden = !message;
    }

    // The answer's hits by place in the text: one entry per place, its hits in their order.
    function places(terms) {
        const out = [];
        terms.forEach((t) => {
            const last = out[out.length - 1];
            if (last && last.start === t.start && last.end === t.end)
                last.hits.push(t);
            else
                out.push({start: t.start, end: t.end, hits: [t]});
        });
        return out;
    }

    function translationsOf(hit, to) {
        const words = [];
        hit.concepts.forEach((c) => (c.translations[to] || []).forEach((w) => {
            if (!words.includes(w))
                words.push(w);
        }));
        return words;
    }

    function show(text, data, to) {
        const found = places(data.terms);
        const title = element('h3', found.length + (found.length === 1 ? ' term' : ' terms') +
                                        ' in ' + languageName(data.lang) +
                                        (data.guessed ? ' (guessed)' : '') +
                                        (data.stems ? '' : ', exact matches only'));
        const marked = element('p', undefined, 'marked');
        const table = element('table');
        const head = element('tr');
        head.append(element('th', 'In the text'), element('th', 'Dictionary word'));
        if (to)
            head.appendChild(element('th', languageName(to)));
        head.querySelectorAll('th').forEach((th) => th.setAttribute('scope', 'col'));
        const thead = element('thead');
        thead.appendChild(head);
        const tbody = element('tbody');
        table.append(thead, tbody);
        let at = 0;
        found.forEach((place, n) => {
            const id = 'text-term-' + (n + 1);
            const words = text.slice(place.start, place.end);
            marked.appendChild(document.createTextNode(text.slice(at, place.start)));
            const link = element('a');
            link.href = '#' + id;
            const mark = element('mark', words);
            if (to)
                mark.title = place.hits.map((h) => translationsOf(h, to).join('; ')).join(' / ');
            link.appendChild(mark);
            marked.appendChild(link);
            at = place.end;
            place.hits.forEach((hit, k) => {
                const row = element('tr');
                if (k === 0)
                    row.id = id;
                row.append(element('td', words),
                           element('td', hit.word + (hit.exact ? '' : ' (inflected)')));
                if (to) {
                    const cell = element('td', translationsOf(hit, to).join('; '), 'translation');
                    cell.lang = to;
                    row.appendChild(cell);
                }
                tbody.appendChild(row);
            });
        });
        marked.appendChild(document.createTextNode(text.slice(at)));
        result.replaceChildren(title, marked);
        if (found.length)
            result.appendChild(table);
        shown = true;
    }

    async function findTerms() {
        const text = box.value;
        const to = target();
        const mine = ++serial;
        let url = '/api/terms?';
        if (form.elements.lang.value)
            url += 'lang=' + encodeURIComponent(form.elements.lang.value) + '&';
        if (to)
            url += 'to=' + encodeURIComponent(to);
        result.setAttribute('aria-busy', 'true');
        try {
            const response = await fetch(url, {
                method: 'POST',
                headers: {'Content-Type': 'text/plain; charset=utf-8', Accept: 'application/json'},
                body: text,
            });
            const data = await response.json();
            if (mine !== serial)
                return;
            if (!response.ok)
                throw new Error(data.error || ('The server answered ' + response.status));
            showError('');
            show(text, data, to);
        } catch (e) {
            if (mine === serial) {
                showError(e.message);
                result.replaceChildren();
                shown = false;
            }
        }
        if (mine === serial)
            result.removeAttribute('aria-busy');
    }

    form.addEventListener('submit', (event) => {
        event.preventDefault();
        findTerms();
    });
    box.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            findTerms();
        }
    });
    if (search)
        search.addEventListener('change', (event) => {
            if (event.target.name === 'to' && shown)
                findTerms();
        });
    // The server's choice of translation language is the search form's from here on.
    const hidden = form.querySelector('input[type="hidden"][name="to"]');
    if (hidden)
        hidden.remove();
})();
