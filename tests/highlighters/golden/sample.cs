// Route planner for delivery vans: builds the day's tours from the open
// orders. Written for the highlighter tests.
#define TRACE_TOURS
#undef LEGACY_ROUTING
using System;
using System.Collections.Generic;

namespace Kestrix.Samples.Routing
{
    [Obsolete("use TourPlanner2")]
    public sealed class TourPlanner : IDisposable
    {
        #region Fields
        private readonly List<Order> _orders = new List<Order>();
        private static int s_instances;
        internal const double MaxLoadKg = 3.5e3;
        #endregion

        public event EventHandler<TourEventArgs> TourPlanned;

        public TourPlanner(IEnumerable<Order> orders)
        {
            if (orders == null) throw new ArgumentNullException(nameof(orders));
            _orders.AddRange(orders);
            s_instances++;
        }

        /* Greedy fill: the heaviest order first,
           then whatever still fits { no backtracking } */
        public IList<Tour> Plan(out int unplaced, ref decimal budget, params string[] depots)
        {
            var tours = new List<Tour>();
            unplaced = 0;
            foreach (Order o in _orders)
            {
                Tour t = tours.Count > 0 ? tours[tours.Count - 1] : null;
                if (t is null || t.LoadKg + o.WeightKg > MaxLoadKg)
                {
                    t = new Tour { Depot = depots.Length != 0 ? depots[0] : "HQ" };
                    tours.Add(t);
                }
                t.Stops.Add(o);
                budget -= 12.50m;
#if TRACE_TOURS && !LEGACY_ROUTING
                Console.WriteLine("stop {0}\t-> \"{1}\"", o.Id, t.Depot);
#elif (DEBUG || TRACE)
                Console.WriteLine(@"c:\logs\tours.txt ""quoted""");
#else
                unplaced += 0x0;
#endif
            }
            TourPlanned?.Invoke(this, new TourEventArgs(tours.Count));
            return tours;
        }

        public static explicit operator int(TourPlanner p) => p._orders.Count;

        unsafe void Poke(byte* b) { *b = (byte)'x'; char bad = 'xy'; char esc = '\u0041'; }

        public void Dispose()
        {
            lock (_orders) { _orders.Clear(); }
            string path = @"first line
second line of a verbatim string";
            string open = "no closing quote
            checked { s_instances--; }
#line 200 "planner.cs"
#line 300
#line default
#warning review the weights
            base.ToString(); // `backtick` in a comment is fine
            int `odd = 1;
        }
    }
}
