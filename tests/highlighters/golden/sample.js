/*
 * Form checker for the order page: validates the fields before sending.
 * Written for the highlighter tests.
 */
'use strict';

var EMAIL = /^[^@\s]+@[^@\s]+\.[a-z]{2,}$/i;
var URL_START = /^https?:\/\//;
var MAX_ITEMS = 0x40, TAX = 1.19, SMALL = .5e-3;

function OrderForm(root) {
    this.root = root;
    this.errors = [];
    this.$count = 0;
}

OrderForm.prototype.check = function (field, value) {
    if (value === null || typeof value === "undefined") {
        this.errors.push('Feld "' + field + '" fehlt');
        return false;
    } else if (field == 'email' && !EMAIL.test(value)) {
        this.errors.push("ungültige Adresse: \"" + value + "\"\n");
        return false;
    }
    var ratio = this.$count / MAX_ITEMS / 2;   // two divisions: shown as a literal
    this.$count += 1;
    return ratio <= 1 && value.length >>> 0 !== 0;
};

OrderForm.prototype.summary = function () {
    var text = '', i;
    for (i = 0; i < this.errors.length; i++) {
        text += (i + 1) + '.\t' + this.errors[i] + '\u00a0\x21';
    }
    switch (this.errors.length) {
        case 0: return 'alles in Ordnung';
        default: return text;
    }
};

// Old browsers: no String.prototype.trim
if (!String.prototype.trim) {
    String.prototype.trim = function () {
        return this.replace(/^\s+|\s+$/g, '');
    };
}

try {
    new OrderForm(document).check('email', "a@b.de");
} catch (e) {
    debugger;
    throw e;
} finally {
    var broken = 'unclosed string
    var esc = "bad \x4 and \u12 and \0 escapes";
}
with (Math) { void delete instanceof in; }
var @odd = 1;
