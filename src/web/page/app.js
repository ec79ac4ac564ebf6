// The search page with a script: each keystroke answered from /api/search, and
// the changes other users make shown as they happen (/api/events). Without the
// script the form and the links do the same through the server's own pages.
'use strict';
(function () {
    const base = document.body.dataset.base || '';
    const step = 20;
    const captions = {
        id: 'ID', name: 'Фамилия Имя Отчество', fak: 'Факультет', predmet: 'Дисциплины', kafedra: 'Кафедра',
        work: 'Должность', zvanie: 'Степень', aducation: 'Образование', data_born: 'Дата рождения',
        telephone: 'Телефон', email: 'e-mail', url: 'Web-сайт', comment: 'Комментарий'
    };
    const cardKeys = ['work', 'zvanie', 'kafedra', 'fak', 'predmet', 'telephone', 'email', 'url'];
    // The public fields, in the order a record's own page shows them.
    const columns = (document.body.dataset.columns || '').split(',');
    const pageKeys = columns.filter((key) => key !== 'name');

    function phoneTarget(v) {
        let digits = '';
        for (const c of v) {
            if ((c >= '0' && c <= '9') || (c === '+' && digits === '')) digits += c;
            else if (c === ',' || c === ';') break;
        }
        return digits.length >= 3 ? 'tel:' + digits : '';
    }
    function mailTarget(v) {
        const at = v.indexOf('@');
        if (at <= 0 || at + 1 >= v.length || /[\s"'<>,;?&]/.test(v)) return '';
        return 'mailto:' + v;
    }
    function siteTarget(v) {
        if (/[\s"'<>]/.test(v)) return '';
        if (/^https?:\/\//i.test(v)) return v;
        const host = v.split('/')[0];
        return /^[A-Za-z0-9.-]*\.[A-Za-z0-9.-]*$/.test(host) ? 'http://' + v : '';
    }
    function valueNode(key, v) {
        const target = key === 'telephone' ? phoneTarget(v) : key === 'email' ? mailTarget(v)
            : key === 'url' ? siteTarget(v) : '';
        if (!target) return document.createTextNode(v);
        const a = document.createElement('a');
        a.href = target;
        a.textContent = v;
        return a;
    }
    function card(row, ownPage) {
        const box = document.createElement(ownPage ? 'article' : 'li');
        box.className = ownPage ? 'card own' : 'card';
        const h = document.createElement(ownPage ? 'h1' : 'h2');
        if (ownPage) {
            h.textContent = row.name;
        } else {
            const a = document.createElement('a');
            a.href = base + '/record/' + row.id;
            a.textContent = row.name;
            h.appendChild(a);
        }
        box.appendChild(h);
        const dl = document.createElement('dl');
        for (const key of ownPage ? pageKeys : cardKeys) {
            if (!columns.includes(key) || !(key in row)) continue;
            const v = String(row[key]);
            if (!v) continue;
            const div = document.createElement('div');
            const dt = document.createElement('dt');
            dt.textContent = captions[key];
            const dd = document.createElement('dd');
            dd.appendChild(valueNode(key, v));
            div.append(dt, dd);
            dl.appendChild(div);
        }
        if (dl.childNodes.length) box.appendChild(dl);
        return box;
    }
    const input = document.getElementById('q');
    const count = document.getElementById('count');
    const results = document.getElementById('results');
    let version = Number(document.body.dataset.version || 0);

    function setError(text) {
        let p = document.querySelector('main > .error');
        if (!text) {
            if (p) p.remove();
            return;
        }
        if (!p) {
            p = document.createElement('p');
            p.className = 'error';
            p.setAttribute('role', 'alert');
            count.after(p);
        }
        p.textContent = text;
    }

    let controller = null;
    let shown = 0;
    function showMore(found) {
        const old = document.querySelector('p.more');
        if (old) old.remove();
        if (shown >= found) return;
        const p = document.createElement('p');
        p.className = 'more';
        const b = document.createElement('button');
        b.type = 'button';
        b.id = 'more';
        b.textContent = 'Показать ещё';
        b.addEventListener('click', () => search(shown, step));
        p.appendChild(b);
        results.after(p);
    }
    async function search(offset, limit) {
        if (controller) controller.abort();
        controller = new AbortController();
        const text = input.value;
        const url = base + '/api/search?q=' + encodeURIComponent(text) + '&offset=' + offset + '&limit=' + limit;
        let answer;
        try {
            const r = await fetch(url, {signal: controller.signal, headers: {Accept: 'application/json'}});
            answer = await r.json();
            if (!r.ok) {
                setError(answer.error || 'Ошибка');
                return;
            }
        } catch (e) {
            if (e.name !== 'AbortError') setError('Нет связи с сервером.');
            return;
        }
        setError('');
        if (offset === 0) {
            results.replaceChildren();
            shown = 0;
        }
        const items = document.createDocumentFragment();
        for (const row of answer.rows) items.appendChild(card(row, false));
        results.appendChild(items);
        shown += answer.rows.length;
        count.textContent = 'Найдено: ' + answer.found + ' из ' + answer.total;
        showMore(answer.found);
        const address = base + '/' + (text ? '?q=' + encodeURIComponent(text) : '');
        if (location.pathname + location.search !== address) history.replaceState(null, '', address);
    }

    if (input && results) {
        document.documentElement.classList.add('js');
        shown = results.children.length;
        input.addEventListener('input', () => search(0, step));
        input.form.addEventListener('submit', (e) => {
            e.preventDefault();
            search(0, step);
        });
        const more = document.getElementById('more');
        if (more) {
            more.addEventListener('click', (e) => {
                e.preventDefault();
                search(shown, step);
            });
        }
    }

    // Live changes: the list is asked again (as far as it was shown); a record's
    // own page takes the record from the event.
    const own = document.querySelector('article.card.own');
    const ownId = own ? Number(location.pathname.split('/').pop()) : 0;
    function changed(data) {
        if (data.version <= version) return;
        version = data.version;
        if (input && results) {
            search(0, Math.max(step, Math.min(200, shown)));
        } else if (own) {
            if ((data.removed || []).includes(ownId)) {
                own.replaceChildren();
                const p = document.createElement('p');
                p.className = 'error';
                p.textContent = 'Запись удалена.';
                own.appendChild(p);
                return;
            }
            const row = (data.changed || []).find((r) => r.id === ownId);
            if (row) own.replaceWith(card(row, true));
            else if (data.reloaded) location.reload();
        }
    }
    if (window.EventSource && (results || own)) {
        const events = new EventSource(base + '/api/events');
        events.addEventListener('hello', (e) => {
            const data = JSON.parse(e.data);
            // A change between the page's reading and the stream's start.
            if (version && data.version > version) changed({version: data.version, reloaded: true});
            else version = Math.max(version, data.version);
        });
        events.addEventListener('change', (e) => changed(JSON.parse(e.data)));
    }
})();
