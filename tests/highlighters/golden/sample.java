/*
 * Inventory ledger: keeps stock counts per warehouse bin and reports
 * shortages. Written for the highlighter tests.
 */
package org.kestrix.samples.ledger;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** A bin holds one article; counts never drop below zero. */
public final class StockLedger implements Comparable<StockLedger> {
    private static final long MAX_UNITS = 0x7FFFFFFFL;
    private static final double REORDER_FACTOR = 1.5e2;
    private static final char SEPARATOR = '\t';
    private final Map<String, Integer> bins = new HashMap<>();
    private transient volatile int $changes;

    public synchronized boolean book(String bin, int delta) throws IllegalStateException {
        if (bin == null || bin.isEmpty()) {
            throw new IllegalArgumentException("bin must not be empty: \"" + bin + "\"");
        }
        int current = bins.getOrDefault(bin, 0);
        long next = (long) current + delta;
        if (next < 0 || next > MAX_UNITS) {
            return false; // refuse, keep the old count
        } else {
            bins.put(bin, (int) next);
        }
        $changes++;
        return true;
    }

    public List<String> shortages(final int threshold) {
        List<String> result = new ArrayList<>();
        for (Map.Entry<String, Integer> e : bins.entrySet()) {
            if (e.getValue() * REORDER_FACTOR < threshold) result.add(e.getKey());
        }
        return result;
    }

    public String report() {
        StringBuilder sb = new StringBuilder("Bin\tUnits\n");
        bins.forEach((k, v) -> sb.append(k).append(SEPARATOR).append(v).append('\n'));
        sb.append("total: \u00e9\101 ").append(bins.size() >>> 1);
        return sb.toString();
    }

    @Override
    public int compareTo(StockLedger other) {
        int mask = ~0 ^ 017;
        mask <<= 2; mask >>>= 1; mask |= 0x10;
        return Integer.compare(this.$changes & mask, other.$changes);
    }

    static abstract class Auditor {
        protected abstract void audit(StockLedger l) throws Exception;
        native void poke();
        strictfp float ratio() { return 3.f / .25F; }
    }

    public static void main(String[] args) {
        StockLedger l = new StockLedger();
        l.book("A-01", 12); l.book("B-17", -3);
        switch (args.length) {
            case 0: System.out.println(l.report()); break;
            default: System.err.println("unexpected \q argument");
        }
        String broken = "no closing quote
        char c = 'x; // still a comment after the broken literal
        int i = 09 + 1L + 42; /* multi
           line { comment } */ i--;
        do { i -= 2; } while (i > 0 && !false);
        goto_label: ;
    }
}
